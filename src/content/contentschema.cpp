/*
 * Turns raw catalogue values into items, kinds and display text through functions that keep no
 * state. Some build on others: allTables() extends importSheets(), displaySystemType() relies on
 * isFeatured(), and opensAsDocument() on mediaKind(). No function reports an error; input that
 * matches no rule gives an empty string, false, the text unchanged or the Document kind.
 */
#include "content/contentschema.h"

namespace ContentSchema {

QStringList importSheets()
{
    // CsvImportJob steps through this list by index, so its order is the order in which sheets are
    // loaded and written.
    return {CASE_STUDIES, COLORS, COMPONENTS, CONTACT, FEATURES, MEDIA, YML, INFO};
}

QStringList allTables()
{
    return importSheets() << IMAGE_RECOGNITION;
}

QStringList normalisedTextColumns()
{
    using namespace Column;
    // The UPDATE run on opening the database names each of these, so an entry must be a column of
    // case_studies.
    return {DESIGN_ID,     DESIGN_TITLE,   DESIGN_TYPE,      AGE_RANGE,     SYSTEM_TYPE,
            LOCATION_CITY, LOCATION_STATE, LOCATION_COUNTRY, MINIMUM_AREA,  MAX_FALL_HEIGHT,
            IPEMA_CSA,     STORY,          DISCLAIMER,       COLOR_PALETTE, SOLUTION_TYPE,
            PARTNER_LOGO,  SHARE_URL,      SEARCH_KEYWORDS,  PARTNER_URL,   SHARE2D_URL};
}

QStringList splitList(const QString &value, bool trimTrailing)
{
    QStringList items;
    if (value.isEmpty())
        return items;
    const auto parts = QStringView(value).split(LIST_SEPARATOR);
    items.reserve(parts.size());
    for (QStringView part : parts) {
        if (trimTrailing) {
            // Trimming comes before the test for emptiness: "a ~ ~b" gives "a" and "b" with
            // trimTrailing, but "a ", " " and "b" without it. Leading white space stays.
            while (!part.isEmpty() && part.back().isSpace())
                part.chop(1);
        }
        if (!part.isEmpty())
            items.append(part.toString());
    }
    return items;
}

QStringList ageCodes()
{
    return {AGE_6_23_MONTHS, AGE_2_5_YEARS, AGE_5_12_YEARS};
}

bool isKnownAgeCode(const QString &code)
{
    return code == AGE_6_23_MONTHS || code == AGE_2_5_YEARS || code == AGE_5_12_YEARS;
}

QString formatAgeRange(const QString &ageRange)
{
    QString text = ageRange;
    // "6-23mo~2-5yr" becomes "6-23 Months" and "2-5 Years" on two lines. The replacements match
    // letter case, so the "Mo" of " Months" is not matched again.
    text.replace(QStringLiteral("yr"), QStringLiteral(" Years"));
    text.replace(QStringLiteral("mo"), QStringLiteral(" Months"));
    text.replace(LIST_SEPARATOR, QLatin1Char('\n'));
    return text;
}

bool isFeatured(const QString &designType)
{
    return designType.toLower() == QStringLiteral("featured");
}

bool isSignature(const QString &designType)
{
    return designType.contains(QStringLiteral("signature"), Qt::CaseInsensitive);
}

QString displaySystemType(const QString &systemType, const QString &designType)
{
    // The design type is returned in its stored letter case.
    if (systemType.isEmpty() && isFeatured(designType))
        return designType;
    return systemType;
}

MediaKind mediaKind(const QString &mediaType)
{
    // 'Default' is matched with LIKE elsewhere, which ignores ASCII letter case.
    if (mediaType.compare(MEDIA_DEFAULT, Qt::CaseInsensitive) == 0)
        return MediaKind::Default;
    const QString type = mediaType.toLower();
    if (type == MEDIA_PHOTO)
        return MediaKind::Photo;
    if (type == MEDIA_VIDEO)
        return MediaKind::Video;
    if (type == MEDIA_2D)
        return MediaKind::Drawing2D;
    if (type == MEDIA_3D)
        return MediaKind::Drawing3D;
    // An empty type ends here too, so opensAsDocument() is true for it.
    return MediaKind::Document;
}

bool opensAsDocument(const QString &mediaType)
{
    const MediaKind kind = mediaKind(mediaType);
    return kind == MediaKind::Drawing2D || kind == MediaKind::Drawing3D ||
           kind == MediaKind::Document;
}

QString wideThumbnail(const QString &thumbnailUrl)
{
    static const QString jpg = QStringLiteral(".jpg");
    // The ending is matched with its letter case: "a.jpg" gives "a-w.jpg", "a.JPG" gives an empty
    // string.
    if (!thumbnailUrl.endsWith(jpg))
        return QString();
    return thumbnailUrl.left(thumbnailUrl.size() - jpg.size()) + QStringLiteral("-w.jpg");
}

QString colorKey(const QString &colorName)
{
    QString key = colorName;
    // Replaced one for one, so two spaces in a row become two underscores.
    for (QChar &c : key) {
        if (c.isSpace())
            c = QLatin1Char('_');
    }
    return key;
}

QString formatLocation(const QString &city, const QString &state, const QString &country)
{
    const QString comma = QStringLiteral(", ");
    if (!city.isEmpty()) {
        if (!state.isEmpty())
            return city + comma + state;
        if (!country.isEmpty())
            return city + comma + country;
        return city;
    }
    if (!state.isEmpty())
        return state;
    return country;
}

bool hasDigit(const QString &value)
{
    // Only ASCII digits count; an empty value has none.
    for (const QChar c : value) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return true;
    }
    return false;
}

QString contentPath(const QString &folder, const QString &file)
{
    return CONTENT_ROOT + folder + QLatin1Char('/') + file;
}

} // namespace ContentSchema
