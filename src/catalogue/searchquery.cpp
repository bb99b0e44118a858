#include "catalogue/searchquery.h"

#include "content/contentschema.h"
#include "content/searchindex.h"

#include <algorithm>

namespace {

// The columns the result tiles and the case study paging through the results read: every
// column of thousands of found designs (their stories among them) would be sorted, made
// distinct and carried to the screen for nothing.
const QString kSelect = QStringLiteral(
    "SELECT DISTINCT case_studies.design_id AS design_id, "
    "case_studies.design_title AS design_title, case_studies.design_type AS design_type, "
    "case_studies.age_range AS age_range, case_studies.location_city AS location_city, "
    "case_studies.location_state AS location_state, "
    "case_studies.location_country AS location_country, "
    "media.thumbnail_url AS thumbnail_url ");
const QString kDesignsWithMedia = QStringLiteral(
    "case_studies INNER JOIN media ON case_studies.design_id = media.linked_design_id");
const QString kDefaultMedia = QStringLiteral(" WHERE media.media_type LIKE 'Default'");
const QString kOrder = QStringLiteral(" ORDER BY case_studies.design_title");

void containsValue(QString &sql, QVariantList &params, const QString &column, const QString &value)
{
    if (value.isEmpty() || value == SearchQuery::ANY)
        return;
    sql += QStringLiteral(" AND case_studies.%1 LIKE ? ESCAPE '\\'").arg(column);
    params.append(QLatin1Char('%') + SearchQuery::likeEscaped(value) + QLatin1Char('%'));
}

} // namespace

namespace SearchQuery {

QString likeEscaped(const QString &value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped.append(QLatin1Char('\\'));
        escaped.append(c);
    }
    return escaped;
}

QString globEscaped(const QString &value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('['))
            escaped += QLatin1Char('[') + c + QLatin1Char(']');
        else
            escaped += c;
    }
    return escaped;
}

Statement search(const Filters &filters)
{
    using namespace ContentSchema::Column;
    Statement statement;
    QString &sql = statement.sql;
    QVariantList &params = statement.params;
    const QString keyword = SearchIndex::fold(filters.keyword.trimmed());

    sql = kSelect + QStringLiteral("FROM ");
    // A keyword is looked for in the search texts first, in one pass over them, and only
    // the designs found are read: the planner would otherwise walk the designs in title
    // order and fetch each one's text, which for a common word costs twice as much.
    if (!keyword.isEmpty())
        sql += QStringLiteral("%1 CROSS JOIN ").arg(SearchIndex::TABLE);
    sql += kDesignsWithMedia;
    if (!keyword.isEmpty())
        sql += QStringLiteral(" AND %1.%2 = case_studies.rowid")
                   .arg(SearchIndex::TABLE, SearchIndex::KEY_COLUMN);
    sql += kDefaultMedia;
    containsValue(sql, params, AGE_RANGE, filters.age);
    containsValue(sql, params, SYSTEM_TYPE, filters.system);
    containsValue(sql, params, SOLUTION_TYPE, filters.solution);
    if (filters.priced) {
        if (filters.maxPrice >= filters.rangeMax) {
            sql += QStringLiteral(" AND (case_studies.price_approx BETWEEN ? AND %1 OR "
                                  "case_studies.design_type LIKE '%featured%')")
                       .arg(OPEN_TOP);
            params.append(filters.minPrice);
        } else {
            sql += QStringLiteral(" AND case_studies.price_approx BETWEEN ? AND ? AND "
                                  "case_studies.design_type NOT LIKE '%featured%'");
            params.append(filters.minPrice);
            params.append(filters.maxPrice);
        }
    }
    if (!keyword.isEmpty()) {
        // GLOB is a case-sensitive match on the folded texts, and scans them faster than
        // instr() or LIKE.
        sql +=
            QStringLiteral(" AND %1.%2 GLOB ?").arg(SearchIndex::TABLE, SearchIndex::TEXT_COLUMN);
        params.append(QLatin1Char('*') + globEscaped(keyword) + QLatin1Char('*'));
    }
    sql += kOrder;
    return statement;
}

Statement everyDesign()
{
    return {kSelect + QStringLiteral("FROM ") + kDesignsWithMedia + kDefaultMedia + kOrder, {}};
}

Statement firstRows(const Statement &search, int rows)
{
    return {search.sql + QStringLiteral(" LIMIT %1").arg(std::max(0, rows)), search.params};
}

QString distinctValues(const QString &column)
{
    return QStringLiteral("SELECT DISTINCT %1 FROM case_studies").arg(column);
}

} // namespace SearchQuery
