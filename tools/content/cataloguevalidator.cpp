/*
 * Checks the content folder of an application and returns the problems found as a list of errors
 * and warnings, each with its sheet and line. A Checker loads the sheets through the importer's
 * own reader and plan, then checks values, links between sheets and the files they name. Control
 * runs from validate() to Checker::run(), which must keep its order: checkDesigns() collects the
 * design ids, checkMedia() the designs with a Default row, and the later checks look ids up in
 * those sets. Results of file checks are cached per path, as many rows may name one picture.
 * Nothing on disk is changed.
 */
#include "cataloguevalidator.h"

#include "content/contentschema.h"
#include "content/csvloader.h"
#include "content/htmlentities.h"
#include "content/sheetplan.h"
#include "recognition/recognitionreference.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <optional>

namespace {

using Problem = CatalogueValidator::Problem;
namespace Col = ContentSchema::Column;

// Whether a JPEG file holds its end-of-image marker after its image data. A file cut
// short decodes without an error, its missing rows grey, so the decode alone passes it.
// The header's segments are stepped over by their lengths (a thumbnail embedded in one
// has an end marker of its own); from the first scan on, every 0xFF byte of the data is
// followed by 0x00 or a restart marker, so an end marker there is the image's. Bytes after
// it (some cameras pad their files) are allowed.
bool jpegEnds(const QString &path)
{
    // Reads the whole file, as the end marker may lie anywhere after the first scan. A file that
    // cannot be opened counts as not ended.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    auto byte = [&data](qsizetype at) { return quint8(data.at(at)); };
    qsizetype at = 2; // after the start-of-image marker
    // Four bytes are needed at each step: two for the marker and two for a length. A segment that
    // claims to reach past the end of the data moves the position out of range and ends the loop,
    // which gives false.
    while (at + 4 <= data.size()) {
        if (byte(at) != 0xFF)
            return false;
        const quint8 marker = byte(at + 1);
        if (marker == 0xFF) { // fill byte
            // A marker may be preceded by extra 0xFF bytes. Moving by one byte, not two, keeps the
            // last 0xFF as the start of the real marker.
            ++at;
            continue;
        }
        if (marker == 0xD9) // the end, before any image data
            return false;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) { // markers without a length
            at += 2;
            continue;
        }
        // Start of scan: the compressed data follows, which has no overall length to step over, so
        // the rest is searched for the end marker instead.
        if (marker == 0xDA)
            return data.indexOf(QByteArray("\xFF\xD9", 2), at + 2) >= 0;
        // The length is big-endian and counts its own two bytes but not the marker's, hence the
        // extra 2. Length bytes 00 10 mean 16, so the position moves on by 18 to the next marker.
        // Even a length of 0 moves it by 2, so the loop always ends.
        at += 2 + ((qsizetype(byte(at + 2)) << 8) | byte(at + 3));
    }
    return false;
}

// One sheet read as the importer reads it: its rows as column name to value.
struct Sheet
{
    // Shown in front of each message about the sheet.
    QString name; // "media.csv"
    // Runs parallel to lines: rows[i] came from line lines[i] of the file. load() appends to both
    // together, and lineOf() relies on it.
    QList<QHash<QString, QString>> rows;
    QList<int> lines;
    // Stays false when load() gave up early. The rows are then empty, which must not be taken for
    // an empty sheet: checks that would blame each row of another sheet ask this first.
    bool loaded = false;
};

// Columns each sheet must declare: the readers query them by name.
QStringList requiredColumns(const QString &table)
{
    using namespace ContentSchema;
    // The table names are compared one by one; a table not listed gives an empty list, so load()
    // asks no column of it. A new sheet needs an entry here to have its header checked.
    if (table == CASE_STUDIES)
        return normalisedTextColumns() << Col::PRICE_APPROX;
    if (table == COLORS)
        return {Col::COLOR_NAME, Col::HEX};
    if (table == COMPONENTS)
        return {Col::LINKED_DESIGN_ID, Col::COMPONENT_TYPE, Col::COMPONENT};
    if (table == CONTACT)
        return {Col::LABEL, Col::URL, Col::SORT_ORDER};
    if (table == FEATURES)
        return {Col::IMAGE_URL, Col::LINKED_DESIGN_ID, Col::SORT_ORDER};
    if (table == MEDIA)
        return {Col::LINKED_DESIGN_ID, Col::MEDIA_TYPE, Col::URL, Col::THUMBNAIL_URL};
    if (table == YML)
        return {Col::LINKED_DESIGN_ID, Col::TITLE, Col::DESIGN_URL, Col::PRICE_APPROX,
                Col::THUMBNAIL_URL};
    if (table == INFO)
        return {Col::TOPIC, Col::COPY};
    if (table == IMAGE_RECOGNITION)
        return {Col::DATA_FILE, Col::LINKED_DESIGN_IDS};
    return {};
}

// Holds the state of one validation. The sheets are passed to the check methods as arguments,
// while what one check learns for the next, the id sets and the caches, is kept in members. A
// Checker is meant for one call of run(), as neither the problems nor the sets are ever cleared.
class Checker
{
public:
    explicit Checker(const QString &appDir) : _appDir(QDir(appDir).absolutePath()) {}

    QList<Problem> run();

private:
    void error(const Sheet &s, int row, const QString &message)
    {
        add(Problem::Error, s.name, lineOf(s, row), message);
    }
    void warn(const Sheet &s, int row, const QString &message)
    {
        add(Problem::Warning, s.name, lineOf(s, row), message);
    }
    void add(Problem::Severity severity, const QString &sheet, int line, const QString &message)
    {
        _problems.append({severity, sheet, line, message});
    }
    static int lineOf(const Sheet &s, int row) { return row < 0 ? 0 : s.lines.value(row); }

    Sheet load(const QString &table, bool required);
    bool exists(const QString &contentPath);
    // Empty when the file is not a picture or decodes, else the reader's reason.
    QString pictureProblem(const QString &contentPath);
    // Checks a content path in a column; empty paths are left to the caller.
    void checkPath(const Sheet &s, int row, const QString &column, const QString &value,
                   bool warningOnly = false);
    void checkList(const Sheet &s, int row, const QString &column, const QString &value);
    void checkLink(const Sheet &s, int row, const QString &column, const QString &value,
                   bool phone);

    void checkDesigns(const Sheet &designs, const Sheet &colours);
    void checkMedia(const Sheet &media);
    void checkOthers(const Sheet &components, const Sheet &contact, const Sheet &features,
                     const Sheet &related, const Sheet &info);
    void checkRecognition(const Sheet &recognition);

    // Absolute, and joined to content paths by plain concatenation, so a content path has to bring
    // its own leading slash.
    QString _appDir;
    QList<Problem> _problems;
    // Keyed by content path, as is _pictureProblems. Files are taken not to change during a run.
    QHash<QString, bool> _exists;
    QHash<QString, QString> _pictureProblems;
    // Filled by checkDesigns(). Checks that ask whether a design is known must run after it.
    QSet<QString> _designIds;
    // Ids with at least one Default media row, filled by checkMedia(). This is the test for being
    // in the explore list, which is stricter than merely having a case study.
    QSet<QString> _withDefault;
};

// Reads one sheet and reports what would stop or trim its import. A missing file, an unreadable
// one or a header the plan refuses ends the load with loaded still false. Rejected rows and
// missing columns are reported too, but the sheet still counts as loaded, so its remaining rows
// are checked in the same run.
Sheet Checker::load(const QString &table, bool required)
{
    Sheet sheet;
    sheet.name = table + QStringLiteral(".csv");
    const QString file = QDir(_appDir).filePath(ContentSchema::CONFIG_FOLDER + sheet.name);
    if (!QFileInfo::exists(file)) {
        if (required)
            add(Problem::Error, sheet.name, 0,
                QStringLiteral("the sheet is missing (%1)").arg(file));
        else
            add(Problem::Warning, sheet.name, 0,
                QStringLiteral("no sheet: the table will be empty"));
        return sheet;
    }
    CsvLines lines;
    QString why;
    if (!CSVLoader::readSheet(file, &lines, &why)) {
        add(Problem::Error, sheet.name, 0, why);
        return sheet;
    }
    // The importer's own plan is used instead of a second parser, so that the rows checked are the
    // rows that would be imported.
    const std::optional<SheetPlan> plan = SheetPlan::fromLines(table, lines, &why);
    if (!plan) {
        add(Problem::Error, sheet.name, 1,
            QStringLiteral("the importer refuses the sheet: ") + why);
        return sheet;
    }
    for (const SheetPlan::Rejected &r : plan->rejected)
        add(Problem::Error, sheet.name, r.line,
            QStringLiteral("the import skips this row: ") + r.message);
    QStringList declared;
    for (const SheetPlan::Column &c : plan->columns)
        declared.append(c.name);
    for (const QString &column : requiredColumns(table)) {
        if (!declared.contains(column))
            add(Problem::Error, sheet.name, 1,
                QStringLiteral("the header declares no column %1").arg(column));
    }
    for (int r = 0; r < plan->rowCount(); ++r) {
        QHash<QString, QString> row;
        // Values are flattened to text, so the checks compare strings whatever type the header
        // declares.
        for (int c = 0; c < plan->columns.size(); ++c)
            row.insert(plan->columns[c].name, plan->variant(r, c).toString());
        sheet.rows.append(row);
        sheet.lines.append(plan->rowLines.value(r));
    }
    sheet.loaded = true;
    return sheet;
}

// The suffix decides whether a file is tried at all: one whose suffix is no supported image
// format, such as a document, passes with an empty result. The caller must have made sure that the
// file exists, since a missing picture would be reported as one that does not decode.
QString Checker::pictureProblem(const QString &contentPath)
{
    const QByteArray suffix = QFileInfo(contentPath).suffix().toLower().toLatin1();
    // Static, as the list of formats is the same for each call and asking for it goes through the
    // image plugins.
    static const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    if (suffix.isEmpty() || !formats.contains(suffix))
        return {};
    // An empty string in the cache is a result as well, meaning the picture is fine, so the lookup
    // tests for the entry and not for its text.
    auto it = _pictureProblems.constFind(contentPath);
    if (it != _pictureProblems.constEnd())
        return *it;
    // The header, then a decode at a small size: a broken body shows, and a large
    // picture costs little (JPEG decodes scaled).
    QImageReader reader(_appDir + contentPath);
    QString problem;
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || size.isEmpty()) {
        problem = reader.errorString();
    } else {
        const QByteArray format = reader.format();
        // A picture of 969 x 768 is decoded at 64 x 50. For a very flat one the short side rounds
        // down to 0, as with 2000 x 10, where 64 * 10 / 2000 is below 1; expandedTo() raises it to
        // 1, since an empty size could not be decoded.
        reader.setScaledSize(size.scaled(QSize(64, 64), Qt::KeepAspectRatio).expandedTo({1, 1}));
        if (reader.read().isNull())
            problem = reader.errorString();
        else if (format == "jpeg" && !jpegEnds(_appDir + contentPath))
            problem = QStringLiteral("the picture is cut short (no end of image after its data)");
    }
    _pictureProblems.insert(contentPath, problem);
    return problem;
}

// A folder of that name does not count. Both answers are cached, so a missing file named by many
// rows is looked up once.
bool Checker::exists(const QString &contentPath)
{
    auto it = _exists.constFind(contentPath);
    if (it != _exists.constEnd())
        return *it;
    const bool found = QFileInfo(_appDir + contentPath).isFile();
    _exists.insert(contentPath, found);
    return found;
}

// Three tests in order, each of which ends the check: the shape of the path, whether the file
// exists, and whether a picture decodes. One bad value thus gives one message and not a chain of
// them.
void Checker::checkPath(const Sheet &s, int row, const QString &column, const QString &value,
                        bool warningOnly)
{
    if (value.isEmpty())
        return;
    // Splitting on the slash makes the ".." test one of whole segments: "a/../b" is refused, while
    // a file named "a..b" is accepted. A backslash is refused because content paths use forward
    // slashes on each platform.
    const bool shaped = value.startsWith(ContentSchema::CONTENT_ROOT) &&
                        !value.contains(QLatin1Char('\\')) &&
                        !value.split(QLatin1Char('/')).contains(QStringLiteral(".."));
    if (!shaped) {
        error(s, row,
              QStringLiteral("%1 \"%2\" is not a content path below %3")
                  .arg(column, value, ContentSchema::CONTENT_ROOT));
        return;
    }
    if (exists(value)) {
        const QString problem = pictureProblem(value);
        if (!problem.isEmpty())
            error(s, row, QStringLiteral("%1 %2 does not decode: %3").arg(column, value, problem));
        return;
    }
    const QString message = QStringLiteral("%1 names a missing file: %2").arg(column, value);
    if (warningOnly)
        warn(s, row, message);
    else
        error(s, row, message);
}

// Checks only the form of a list, not what its items mean. With "~" as separator, "2-5yr~~5-12yr"
// splits into three parts with an empty one in the middle, which is an error, as is a separator at
// either end. The first bad item ends the check, so a value is reported once. An empty value is an
// empty list and passes.
void Checker::checkList(const Sheet &s, int row, const QString &column, const QString &value)
{
    if (value.isEmpty())
        return;
    const QStringList parts = value.split(ContentSchema::LIST_SEPARATOR);
    for (const QString &part : parts) {
        if (part.isEmpty()) {
            error(
                s, row,
                QStringLiteral("%1 \"%2\" is a malformed list: an empty item").arg(column, value));
            return;
        }
        if (part.trimmed() != part) {
            error(s, row,
                  QStringLiteral("%1 \"%2\" is a malformed list: white space around \"%3\"")
                      .arg(column, value, part));
            return;
        }
    }
}

// An empty link passes, as links are optional here. A bare host name is refused because it has no
// scheme. The phone flag admits tel as well, which checkOthers() asks for on the contact sheet;
// the links of a design are checked without it.
void Checker::checkLink(const Sheet &s, int row, const QString &column, const QString &value,
                        bool phone)
{
    if (value.isEmpty())
        return;
    const QUrl url(value, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool allowed = scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                         scheme == QLatin1String("mailto") ||
                         (phone && scheme == QLatin1String("tel"));
    if (!url.isValid() || !allowed)
        error(
            s, row,
            QStringLiteral("%1 \"%2\" is not a link the application opens (http, https, mailto%3)")
                .arg(column, value, phone ? QStringLiteral(", tel") : QString()));
}

// Builds the colour chart first, then goes through the designs, whose palettes are looked up in
// it. Also fills _designIds for the checks that follow.
void Checker::checkDesigns(const Sheet &designs, const Sheet &colours)
{
    QSet<QString> chart;
    QHash<QString, int> chartLines;
    for (int r = 0; r < colours.rows.size(); ++r) {
        const QString name = colours.rows[r].value(Col::COLOR_NAME);
        const QString hex = colours.rows[r].value(Col::HEX);
        // Six digits with nothing around them: "FF8000" passes, "#FF8000" does not.
        static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]{6}$"));
        if (!hexDigits.match(hex).hasMatch())
            error(colours, r,
                  QStringLiteral("hex \"%1\" of colour \"%2\" is not six hexadecimal digits")
                      .arg(hex, name));
        // Names are compared by this key here and in the palette check below. Both sides must use
        // the same function, or valid palette names would be reported as unknown.
        const QString key = ContentSchema::colorKey(name);
        if (chartLines.contains(key))
            warn(colours, r,
                 QStringLiteral("colour \"%1\" is already in the chart on line %2")
                     .arg(name)
                     .arg(chartLines.value(key)));
        else
            chartLines.insert(key, lineOf(colours, r));
        chart.insert(key);
    }

    // Line of the first row with each id, for the message about a duplicate. A duplicate row still
    // goes through the checks below.
    QHash<QString, int> firstLine;
    for (int r = 0; r < designs.rows.size(); ++r) {
        const QHash<QString, QString> &row = designs.rows[r];
        const QString id = row.value(Col::DESIGN_ID);
        if (id.isEmpty()) {
            error(designs, r, QStringLiteral("the design has no design_id"));
        } else if (firstLine.contains(id)) {
            error(designs, r,
                  QStringLiteral("duplicate design id %1 (first on line %2)")
                      .arg(id)
                      .arg(firstLine.value(id)));
        } else {
            firstLine.insert(id, lineOf(designs, r));
            _designIds.insert(id);
        }
        // Left empty for a row without an id, whose messages are then found by line alone.
        const QString label = id.isEmpty() ? QString() : QStringLiteral("design %1: ").arg(id);

        const QString ages = row.value(Col::AGE_RANGE);
        checkList(designs, r, Col::AGE_RANGE, ages);
        const QString type = row.value(Col::DESIGN_TYPE);
        // Featured and signature designs may go without an age code; other designs are listed by
        // age group and need one.
        const bool featured = ContentSchema::isFeatured(type) || ContentSchema::isSignature(type);
        // checkList() above has reported a malformed list; the items are then checked one by one
        // for known codes, so one row can give both kinds of message.
        const QStringList codes = ContentSchema::splitList(ages);
        for (const QString &code : codes) {
            if (!ContentSchema::isKnownAgeCode(code))
                error(designs, r,
                      label + QStringLiteral("unknown age code \"%1\" (known: %2)")
                                  .arg(code, ContentSchema::ageCodes().join(QStringLiteral(", "))));
        }
        if (!featured && codes.isEmpty())
            error(designs, r,
                  label + QStringLiteral("no age code: the design is listed under no age group"));

        checkList(designs, r, Col::SYSTEM_TYPE, row.value(Col::SYSTEM_TYPE));
        checkList(designs, r, Col::SOLUTION_TYPE, row.value(Col::SOLUTION_TYPE));
        const QString palette = row.value(Col::COLOR_PALETTE);
        checkList(designs, r, Col::COLOR_PALETTE, palette);
        // Without a colour sheet the chart is empty and each palette name would be reported,
        // hiding the one real cause, which load() has already reported.
        if (colours.loaded) {
            for (const QString &name : ContentSchema::splitList(palette)) {
                if (!chart.contains(ContentSchema::colorKey(name)))
                    error(designs, r,
                          label +
                              QStringLiteral("colour \"%1\" is not in the colour chart").arg(name));
            }
        }
        const QString cert = row.value(Col::IPEMA_CSA);
        // The comparison is exact, so "ipema" in lower case, or both names in one cell, gives the
        // warning. Empty means no certification and is accepted.
        if (!cert.isEmpty() && cert != QLatin1String("IPEMA") && cert != QLatin1String("CSA"))
            warn(designs, r,
                 label +
                     QStringLiteral("ipema_csa \"%1\" shows no certification logo (IPEMA or CSA)")
                         .arg(cert));
        checkPath(designs, r, Col::PARTNER_LOGO, row.value(Col::PARTNER_LOGO));
        checkLink(designs, r, Col::PARTNER_URL, row.value(Col::PARTNER_URL), false);
        checkLink(designs, r, Col::SHARE_URL, row.value(Col::SHARE_URL), false);
        // Decoded before trimming, so that a title made up of nothing but encoded white space
        // counts as empty too.
        if (HtmlEntities::decode(row.value(Col::DESIGN_TITLE)).trimmed().isEmpty())
            warn(designs, r, label + QStringLiteral("the design has no title"));
    }
}

// Checks the media rows and records in _withDefault which designs have a Default one. Needs the
// ids from checkDesigns().
void Checker::checkMedia(const Sheet &media)
{
    QHash<QString, int> defaults;
    for (int r = 0; r < media.rows.size(); ++r) {
        const QHash<QString, QString> &row = media.rows[r];
        const QString id = row.value(Col::LINKED_DESIGN_ID);
        const QString type = row.value(Col::MEDIA_TYPE);
        const QString url = row.value(Col::URL);
        const QString thumbnail = row.value(Col::THUMBNAIL_URL);
        if (!_designIds.contains(id))
            warn(media, r, QStringLiteral("media of an unknown design %1").arg(id));
        const ContentSchema::MediaKind kind = ContentSchema::mediaKind(type);
        if (type.isEmpty())
            warn(media, r, QStringLiteral("no media_type: the item opens as a document"));
        // Reported here because checkPath() accepts an empty value without a word.
        if (url.isEmpty())
            error(media, r, QStringLiteral("the %1 item has no url").arg(type));
        checkPath(media, r, Col::URL, url);
        checkPath(media, r, Col::THUMBNAIL_URL, thumbnail);
        if (kind == ContentSchema::MediaKind::Default) {
            if (thumbnail.isEmpty())
                error(media, r,
                      QStringLiteral(
                          "the Default item of design %1 has no thumbnail_url (the tile picture)")
                          .arg(id));
            defaults[id] += 1;
            // Tested for equality with 2, so a design with four Default rows gets one warning, at
            // its second row, and not three.
            if (defaults[id] == 2)
                warn(media, r,
                     QStringLiteral("design %1 has a second Default item: it is listed twice")
                         .arg(id));
            // Recorded even when the thumbnail is missing, so run() does not add that the design
            // has no Default row.
            _withDefault.insert(id);
        }
        if (kind == ContentSchema::MediaKind::Video && !thumbnail.isEmpty()) {
            const QString wide = ContentSchema::wideThumbnail(thumbnail);
            // Asked only when the plain thumbnail exists; if it does not, checkPath() has reported
            // it and a second message about its wide form would add nothing. An empty name from
            // wideThumbnail() means there is no wide form to look for.
            if (!wide.isEmpty() && exists(thumbnail) && !exists(wide))
                warn(media, r,
                     QStringLiteral("no wide thumbnail %1: the design's tile picture stands in")
                         .arg(wide));
        }
    }
}

// The sheets that merely refer to designs. Rows with an unknown design are warnings, while broken
// paths, lists and links are errors. Runs after checkMedia(), as the slides are checked against
// _withDefault.
void Checker::checkOthers(const Sheet &components, const Sheet &contact, const Sheet &features,
                          const Sheet &related, const Sheet &info)
{
    for (int r = 0; r < components.rows.size(); ++r) {
        const QString id = components.rows[r].value(Col::LINKED_DESIGN_ID);
        if (!_designIds.contains(id))
            warn(components, r, QStringLiteral("component of an unknown design %1").arg(id));
    }
    for (int r = 0; r < contact.rows.size(); ++r)
        checkLink(contact, r, Col::URL, contact.rows[r].value(Col::URL), true);
    for (int r = 0; r < features.rows.size(); ++r) {
        const QString id = features.rows[r].value(Col::LINKED_DESIGN_ID);
        const QString image = features.rows[r].value(Col::IMAGE_URL);
        if (image.isEmpty())
            error(features, r, QStringLiteral("the slide has no image_url"));
        checkPath(features, r, Col::IMAGE_URL, image);
        // Looks in _withDefault and not in _designIds: a design can exist in case_studies and
        // still be absent from the explore list for want of a Default row.
        if (!_withDefault.contains(id))
            warn(features, r,
                 QStringLiteral(
                     "the slide's design %1 is not in the explore list: a tap opens nothing")
                     .arg(id));
    }
    for (int r = 0; r < related.rows.size(); ++r) {
        const QHash<QString, QString> &row = related.rows[r];
        if (!_designIds.contains(row.value(Col::LINKED_DESIGN_ID)))
            warn(related, r,
                 QStringLiteral("related item of an unknown design %1")
                     .arg(row.value(Col::LINKED_DESIGN_ID)));
        // The title of a related item is a list whose items are shown as lines, so it has to be
        // well formed like the other lists.
        checkList(related, r, Col::TITLE, row.value(Col::TITLE));
        checkPath(related, r, Col::DESIGN_URL, row.value(Col::DESIGN_URL));
        checkPath(related, r, Col::THUMBNAIL_URL, row.value(Col::THUMBNAIL_URL));
    }
    // Captures the quoted source of an image tag. The part before it cannot cross the end of the
    // tag, and the white space required in front of src keeps an attribute such as data-src from
    // matching.
    static const QRegularExpression image(
        QStringLiteral("<img[^>]*\\ssrc\\s*=\\s*[\"']([^\"']*)[\"']"),
        QRegularExpression::CaseInsensitiveOption);
    for (int r = 0; r < info.rows.size(); ++r) {
        // The body is stored entity-encoded, so its angle brackets appear only after decoding; the
        // pattern would find no tag in the raw text.
        const QString copy = HtmlEntities::decode(info.rows[r].value(Col::COPY));
        for (auto it = image.globalMatch(copy); it.hasNext();) {
            const QString src = it.next().captured(1);
            // Sources that do not begin with a slash, such as web addresses, are not looked up.
            // Those that do must lie below the content root, as checkPath() demands.
            if (src.startsWith(QLatin1Char('/')))
                checkPath(info, r, QStringLiteral("image"), src);
        }
    }
}

// Checks that each reference file can be learned and that its designs can be offered. Needs
// _withDefault from checkMedia().
void Checker::checkRecognition(const Sheet &recognition)
{
    // Exactly 150 references pass and the 151st brings the warning. The number equals
    // CataloguePlanner::MAX_REFERENCES but is written out here, so the two have to be changed
    // together.
    if (recognition.rows.size() > 150)
        add(Problem::Warning, recognition.name, 0,
            QStringLiteral("%1 references: the scan screen learns only the first 150")
                .arg(recognition.rows.size()));
    for (int r = 0; r < recognition.rows.size(); ++r) {
        const QString file = recognition.rows[r].value(Col::DATA_FILE);
        const QString ids = recognition.rows[r].value(Col::LINKED_DESIGN_IDS);
        // The value is appended to the recognition folder, so it must be a bare file name.
        // Otherwise the row is left at once, without a look at its design numbers.
        if (file.isEmpty() || file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\')) ||
            file == QLatin1String("..") || file == QLatin1String(".")) {
            error(recognition, r, QStringLiteral("data_file \"%1\" is not a file name").arg(file));
            continue;
        }
        const QString path = ContentSchema::RECOGNITION_ROOT + file;
        if (!exists(path)) {
            error(recognition, r, QStringLiteral("data_file names a missing file: %1").arg(path));
        } else {
            QFile f(_appDir + path);
            QString why;
            // The file goes through the recognizer's own parser, so a file that exists but holds
            // no usable reference is found here, with the parser's reason in the message.
            if (!f.open(QIODevice::ReadOnly) || !RecognitionReference::fromData(f.readAll(), &why))
                error(recognition, r, QStringLiteral("%1 cannot be learned: %2").arg(path, why));
        }
        // Such a row carries a pricing tag in place of design numbers, so looking its text up as
        // designs would give false warnings. The file itself has been checked by then.
        if (ids.contains(ContentSchema::TAG_PRICING_ON) ||
            ids.contains(ContentSchema::TAG_PRICING_OFF))
            continue;
        checkList(recognition, r, Col::LINKED_DESIGN_IDS, ids);
        for (const QString &id : ContentSchema::splitList(ids)) {
            if (!_withDefault.contains(id))
                warn(recognition, r,
                     QStringLiteral(
                         "design %1 is not in the explore list: no tile is offered for it")
                         .arg(id));
        }
    }
}

// Loads all sheets, then runs the checks in the order their shared sets require. Messages come out
// in the order found: loading first, then sheet by sheet, not sorted by severity or line.
QList<Problem> Checker::run()
{
    // Stops here, since otherwise each sheet and default picture would be reported as missing for
    // this one cause.
    if (!QFileInfo(_appDir).isDir()) {
        add(Problem::Error, QString(), 0, QStringLiteral("%1 is not a folder").arg(_appDir));
        return _problems;
    }
    using namespace ContentSchema;
    const Sheet designs = load(CASE_STUDIES, true);
    const Sheet colours = load(COLORS, true);
    const Sheet components = load(COMPONENTS, true);
    const Sheet contact = load(CONTACT, true);
    const Sheet features = load(FEATURES, true);
    const Sheet media = load(MEDIA, true);
    const Sheet related = load(YML, true);
    const Sheet info = load(INFO, true);
    // The one optional sheet: its absence is a warning, and checkRecognition() then has no rows to
    // go through.
    const Sheet recognition = load(IMAGE_RECOGNITION, false);

    checkDesigns(designs, colours);
    checkMedia(media);
    // Looks from the designs to the media, the reverse of checkMedia(), and so has to wait until
    // _withDefault is complete. Skipped when the media sheet did not load, as each design would
    // then be reported.
    if (media.loaded) {
        for (int r = 0; r < designs.rows.size(); ++r) {
            const QString id = designs.rows[r].value(Col::DESIGN_ID);
            if (!id.isEmpty() && !_withDefault.contains(id))
                error(designs, r,
                      QStringLiteral(
                          "design %1 has no Default media row: it is missing from every list")
                          .arg(id));
        }
    }
    checkOthers(components, contact, features, related, info);
    checkRecognition(recognition);
    for (const QString &file : {QStringLiteral("2d-thumb.png"), QStringLiteral("3d-thumb.png"),
                                QStringLiteral("gallery-thumb.png")}) {
        const QString path = CONTENT_ROOT + QStringLiteral("defaults/") + file;
        if (!exists(path))
            add(Problem::Error, QString(), 0,
                QStringLiteral("the default thumbnail %1 is missing").arg(path));
    }
    return _problems;
}

} // namespace

QString CatalogueValidator::Problem::toString() const
{
    QString where = sheet.isEmpty() ? QStringLiteral("content") : sheet;
    if (line > 0)
        where += QStringLiteral(":%1").arg(line);
    // The three texts are passed in one arg() call, which replaces them in a single pass. A
    // message that quotes a cell with "%1" in it is therefore printed as it is; chained calls
    // would replace that text too.
    return QStringLiteral("%1: %2: %3")
        .arg(where, severity == Error ? QStringLiteral("error") : QStringLiteral("warning"),
             message);
}

// Each call uses a new Checker, so no ids or cached file results carry over from an earlier call,
// and files changed in between are read afresh.
QList<CatalogueValidator::Problem> CatalogueValidator::validate(const QString &appDir)
{
    return Checker(appDir).run();
}

// Counts errors alone, so a result above 0 tells a caller that the content has faults beyond
// warnings.
int CatalogueValidator::errorCount(const QList<Problem> &problems)
{
    int n = 0;
    for (const Problem &p : problems)
        n += p.severity == Problem::Error;
    return n;
}
