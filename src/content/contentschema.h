#pragma once

#include <QString>
#include <QStringList>

// The content tables and the conventions inside their values, in the one place every
// reader shares: table and column names, the "~"-joined lists, age codes and the list
// sections, media types and what each kind of media item is, the featured and
// signature rules, colour keys, content paths and the display formatting of ages and
// locations.
namespace ContentSchema {

// Database file and content folders.
inline const QString DATABASE_NAME = QStringLiteral("orv-db.db");
inline const QString DATABASE_FOLDER = QStringLiteral("app/2014/_database/"); // below a root
inline const QString CONTENT_ROOT = QStringLiteral("/app/2014/");
inline const QString RECOGNITION_ROOT = QStringLiteral("/app/2014/_image_recognition/");
inline const QString CONFIG_FOLDER = QStringLiteral("config/"); // CSV sheets, below appDir

// Tables.
inline const QString CASE_STUDIES = QStringLiteral("case_studies");
inline const QString COLORS = QStringLiteral("colors");
inline const QString COMPONENTS = QStringLiteral("components");
inline const QString CONTACT = QStringLiteral("contact");
inline const QString FEATURES = QStringLiteral("features");
inline const QString MEDIA = QStringLiteral("media");
inline const QString YML = QStringLiteral("yml");
inline const QString INFO = QStringLiteral("info");
inline const QString IMAGE_RECOGNITION = QStringLiteral("image_recognition");

// The eight tables rebuilt from CSV sheets, in import order.
QStringList importSheets();
// All nine tables of a complete catalogue database.
QStringList allTables();

// Columns. Every table also has the integer key "id".
namespace Column {
inline const QString ID = QStringLiteral("id");
// case_studies
inline const QString DESIGN_ID = QStringLiteral("design_id");
inline const QString DESIGN_TITLE = QStringLiteral("design_title");
inline const QString DESIGN_TYPE = QStringLiteral("design_type");
inline const QString AGE_RANGE = QStringLiteral("age_range");
inline const QString SYSTEM_TYPE = QStringLiteral("system_type");
inline const QString SOLUTION_TYPE = QStringLiteral("solution_type");
inline const QString LOCATION_CITY = QStringLiteral("location_city");
inline const QString LOCATION_STATE = QStringLiteral("location_state");
inline const QString LOCATION_COUNTRY = QStringLiteral("location_country");
inline const QString MINIMUM_AREA = QStringLiteral("minimum_area");
inline const QString MAX_FALL_HEIGHT = QStringLiteral("max_fall_height");
inline const QString PRICE_APPROX = QStringLiteral("price_approx"); // also yml
inline const QString IPEMA_CSA = QStringLiteral("ipema_csa");
inline const QString STORY = QStringLiteral("story");
inline const QString DISCLAIMER = QStringLiteral("disclaimer");
inline const QString COLOR_PALETTE = QStringLiteral("color_palette");
inline const QString PARTNER_LOGO = QStringLiteral("partner_logo");
inline const QString PARTNER_URL = QStringLiteral("partner_url");
inline const QString SHARE_URL = QStringLiteral("share_url");
inline const QString SHARE2D_URL = QStringLiteral("share2d_url");
inline const QString SEARCH_KEYWORDS = QStringLiteral("search_keywords");
// media (and the two media columns carried by case-study rows)
inline const QString LINKED_DESIGN_ID = QStringLiteral("linked_design_id"); // also others
inline const QString MEDIA_TYPE = QStringLiteral("media_type");
inline const QString URL = QStringLiteral("url");                     // also contact
inline const QString THUMBNAIL_URL = QStringLiteral("thumbnail_url"); // also yml
// components
inline const QString COMPONENT_TYPE = QStringLiteral("component_type");
inline const QString COMPONENT = QStringLiteral("component");
// colors
inline const QString COLOR_NAME = QStringLiteral("color_name");
inline const QString HEX = QStringLiteral("hex");
// features
inline const QString IMAGE_URL = QStringLiteral("image_url");
inline const QString SORT_ORDER = QStringLiteral("sort_order"); // also contact
// yml
inline const QString TITLE = QStringLiteral("title");
inline const QString DESIGN_URL = QStringLiteral("design_url");
// contact
inline const QString LABEL = QStringLiteral("label");
// info
inline const QString TOPIC = QStringLiteral("topic");
inline const QString COPY = QStringLiteral("copy");
// image_recognition
inline const QString DATA_FILE = QStringLiteral("data_file");
inline const QString LINKED_DESIGN_IDS = QStringLiteral("linked_design_ids");
} // namespace Column

// The twenty text columns of case_studies that never read as NULL once the database
// has been opened.
QStringList normalisedTextColumns();

// Statements shared by the readers: every design joined with its 'Default' media row
// (all design columns plus the media row's thumbnail_url and url). Append a WHERE
// continuation ("AND ...") and an ORDER BY as needed.
inline const QString CASE_STUDY_ROWS_SELECT = QStringLiteral(
    "SELECT case_studies.*, media.thumbnail_url AS thumbnail_url, media.url AS url "
    "FROM case_studies INNER JOIN media ON case_studies.design_id = media.linked_design_id "
    "WHERE media.media_type LIKE 'Default'");

// "~"-joined lists. Splitting drops empty items; with trimTrailing, white space at the
// end of each item is removed first (the search screen's rule).
inline const QChar LIST_SEPARATOR = QLatin1Char('~');
QStringList splitList(const QString &value, bool trimTrailing = false);

// Age codes.
inline const QString AGE_6_23_MONTHS = QStringLiteral("6-23mo");
inline const QString AGE_2_5_YEARS = QStringLiteral("2-5yr");
inline const QString AGE_5_12_YEARS = QStringLiteral("5-12yr");
QStringList ageCodes(); // "6-23mo", "2-5yr", "5-12yr"
bool isKnownAgeCode(const QString &code);

// "yr" reads " Years", "mo" " Months" and every "~" starts a new line.
QString formatAgeRange(const QString &ageRange);

// Design types.
inline const QString FEATURED = QStringLiteral("Featured");
bool isFeatured(const QString &designType);  // lower-cased, exactly "featured"
bool isSignature(const QString &designType); // mentions "signature", any letter case
// The play-system type shown for a design: the column, or the design type of a
// featured design whose system type is empty.
QString displaySystemType(const QString &systemType, const QString &designType);

// Media types.
inline const QString MEDIA_DEFAULT = QStringLiteral("Default");
inline const QString MEDIA_PHOTO = QStringLiteral("photo");
inline const QString MEDIA_VIDEO = QStringLiteral("video");
inline const QString MEDIA_2D = QStringLiteral("2d");
inline const QString MEDIA_3D = QStringLiteral("3d");
enum class MediaKind {
    Default,   // the design's main picture: tile thumbnail and case-study background
    Photo,     // photo gallery
    Video,     // videos
    Drawing2D, // opened as a document; own default thumbnail; adds the CAD line to shares
    Drawing3D, // opened as a document; own default thumbnail
    Document,  // any other type: opened as a document
};
MediaKind mediaKind(const QString &mediaType);
bool opensAsDocument(const QString &mediaType);
// Video thumbnails have a wide variant named with "-w.jpg" in place of ".jpg"; empty
// when the path does not end in ".jpg".
QString wideThumbnail(const QString &thumbnailUrl);

// Colours: white space in a colour name is replaced by "_" on both sides of a match.
QString colorKey(const QString &colorName);

// Location: city with state (or, without a state, country); without a city the state,
// else the country.
QString formatLocation(const QString &city, const QString &state, const QString &country);

// Prices.
inline constexpr int PRICE_RANGE_MAX = 100000;
bool hasDigit(const QString &value); // a related item's price is shown only then

// Recognition tags that switch pricing mode instead of naming designs.
inline const QString TAG_PRICING_ON = QStringLiteral("SHOWON_TARIFFS");
inline const QString TAG_PRICING_OFF = QStringLiteral("HIDEOFF_TARIFFS");

// "/app/2014/" + folder + "/" + file.
QString contentPath(const QString &folder, const QString &file);

} // namespace ContentSchema
