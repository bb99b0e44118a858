/*
 * Fills one PlaygroundRecord by sending several queries at once and counting their answers back
 * in. doStart() sends them, the fill methods copy the answers into the record, and answered() ends
 * the job when the count reaches zero. The design row comes from a join, so an empty answer does
 * not say what was missing; one more query then settles which error to report. The callbacks share
 * _waiting and _studyFound, and isFinished() keeps late answers from touching the record.
 */
#include "content/playgroundloadjob.h"

#include "content/contentschema.h"
#include "content/database.h"
#include "content/htmlentities.h"

#include <QVariantMap>

namespace {

using namespace ContentSchema;

// An invalid value, as QVariantMap::value() gives for a column the row lacks, becomes a string
// built from a literal instead of a null QString, which keeps the record's texts non-null.
QString text(const QVariantMap &row, const QString &column)
{
    const QVariant value = row.value(column);
    return value.isValid() ? value.toString() : QString(QLatin1String(""));
}

QString decoded(const QVariantMap &row, const QString &column)
{
    return HtmlEntities::decode(text(row, column));
}

// Integers pass through and reals are rounded. Texts lose their commas and outer spaces first, so
// "12,500" gives 12500, while "12.5" is not a whole number and gives 0, as other types do.
qint64 number(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return value.toLongLong();
    case QMetaType::Double:
        return qRound64(value.toDouble());
    case QMetaType::QString: {
        QString digits = value.toString();
        digits.remove(QLatin1Char(','));
        bool ok = false;
        const qint64 parsed = digits.trimmed().toLongLong(&ok);
        return ok ? parsed : 0;
    }
    default:
        return 0;
    }
}

QVariantList rowsOf(const SQLResult &result)
{
    return result.hasRows() ? result.rows() : QVariantList();
}

// Indexed by the Part value, so the names must stay in the order of that enum.
QString partName(int part)
{
    static const char *const names[] = {"design", "media", "components", "related", "colors"};
    return QString::fromLatin1(names[part]);
}

} // namespace

PlaygroundLoadJob::PlaygroundLoadJob(const QString &designId, bool withColors, QObject *parent)
    : ContentJob(parent), _designId(designId), _withColors(withColors)
{}

// The count relies on answers arriving after this method has sent its queries: one delivered
// inside executeSQL() would bring _waiting back to zero after the first query and end the job
// early.
void PlaygroundLoadJob::doStart()
{
    const QVariantList id{_designId};
    Database::begin();
    // The appended " AND" requires CASE_STUDY_ROWS_SELECT to end within a WHERE clause.
    ask(Study, CASE_STUDY_ROWS_SELECT + QStringLiteral(" AND case_studies.design_id = ?"), id,
        &PlaygroundLoadJob::fillStudy);
    // SQL's NOT LIKE also leaves out rows whose media_type is NULL. The id settles the order among
    // rows of equal type.
    ask(Media,
        QStringLiteral("SELECT * FROM media WHERE linked_design_id = ? AND "
                       "media_type NOT LIKE 'Default' ORDER BY media_type DESC, id"),
        id, &PlaygroundLoadJob::fillMedia);
    ask(Components,
        QStringLiteral("SELECT * FROM components WHERE linked_design_id = ? "
                       "ORDER BY component_type DESC, id"),
        id, &PlaygroundLoadJob::fillComponents);
    ask(Related, QStringLiteral("SELECT * FROM yml WHERE linked_design_id = ? ORDER BY id"), id,
        &PlaygroundLoadJob::fillRelated);
    if (_withColors)
        ask(Colors, QStringLiteral("SELECT * FROM colors"), {}, &PlaygroundLoadJob::fillColors);
    Database::commit();
}

void PlaygroundLoadJob::ask(Part part, const QString &sql, const QVariantList &params,
                            void (PlaygroundLoadJob::*fill)(const SQLResult &))
{
    ++_waiting;
    // The job is the context: once it is gone, its answers are dropped.
    Database::executeSQL(
        sql,
        [this, fill](const SQLResult &result) {
            // A failing query ends the job while others are still under way, so their answers can
            // still come here.
            if (isFinished())
                return;
            (this->*fill)(result);
            // Must follow the fill: the last answer may finish the job, and answered() reads the
            // _studyFound that fillStudy() sets.
            answered();
        },
        [this, part](const SQLError &error) { failed(part, error); }, params, this);
}

void PlaygroundLoadJob::answered()
{
    // With four queries, three answers leave the count at 1 and return here; the fourth brings it
    // to 0 and goes on.
    if (--_waiting > 0 || isFinished())
        return;
    if (_studyFound) {
        finish();
        return;
    }
    // The joined row is missing: tell a missing design from one without its picture.
    Database::executeSQL(
        QStringLiteral("SELECT count(*) AS n FROM case_studies WHERE design_id = ?"),
        [this](const SQLResult &result) { explainMissingStudy(result); },
        [this](const SQLError &error) { failed(Study, error); }, {_designId}, this);
}

// Ends the job at once without waiting for the remaining queries.
void PlaygroundLoadJob::failed(Part part, const SQLError &error)
{
    finish(QueryFailed, QStringLiteral("the %1 query of design %2 failed: %3")
                            .arg(partName(part), _designId, error.toString()));
}

void PlaygroundLoadJob::explainMissingStudy(const SQLResult &result)
{
    // count(*) yields a row even when nothing matches, so n decides; hasRows() guards first()
    // against an empty list.
    const bool exists = result.hasRows() && result.rows().first().toMap().value("n").toInt() > 0;
    if (exists)
        finish(NoDefaultMedia,
               QStringLiteral("design %1 has no 'Default' media row").arg(_designId));
    else
        finish(NoSuchDesign, QStringLiteral("there is no design %1").arg(_designId));
}

void PlaygroundLoadJob::fillStudy(const SQLResult &result)
{
    // No error is raised here: _studyFound stays false and answered() looks into it once the other
    // queries are in.
    if (!result.hasRows())
        return;
    _studyFound = true;
    using namespace ContentSchema::Column;
    // If the join gives several rows, the first one is used.
    const QVariantMap row = result.rows().first().toMap();
    PlaygroundRecord &r = _record;
    r.design_id = text(row, DESIGN_ID);
    r.design_title = decoded(row, DESIGN_TITLE);
    r.design_type = text(row, DESIGN_TYPE);
    r.age_range = text(row, AGE_RANGE);
    r.system_type = decoded(row, SYSTEM_TYPE);
    r.location_city = decoded(row, LOCATION_CITY);
    r.location_state = decoded(row, LOCATION_STATE);
    r.location_country = decoded(row, LOCATION_COUNTRY);
    r.minimum_area = decoded(row, MINIMUM_AREA);
    r.max_fall_height = decoded(row, MAX_FALL_HEIGHT);
    r.price_approx = number(row.value(PRICE_APPROX));
    r.ipema_csa = text(row, IPEMA_CSA);
    r.story = decoded(row, STORY);
    r.disclaimer = decoded(row, DISCLAIMER);
    r.color_palette = text(row, COLOR_PALETTE);
    r.partner_logo = text(row, PARTNER_LOGO);
    r.partner_url = text(row, PARTNER_URL);
    r.share_url = text(row, SHARE_URL);
    r.thumbnail_url = text(row, THUMBNAIL_URL);
    r.full_background_url = text(row, URL);
}

void PlaygroundLoadJob::fillMedia(const SQLResult &result)
{
    _record.media = rowsOf(result);
}

void PlaygroundLoadJob::fillComponents(const SQLResult &result)
{
    _record.components = rowsOf(result);
}

void PlaygroundLoadJob::fillRelated(const SQLResult &result)
{
    _record.related = rowsOf(result);
}

void PlaygroundLoadJob::fillColors(const SQLResult &result)
{
    for (const QVariant &row : rowsOf(result)) {
        const QVariantMap map = row.toMap();
        // A later row with the same key replaces the earlier one.
        _colorTable.insert(colorKey(text(map, Column::COLOR_NAME)), text(map, Column::HEX));
    }
}
