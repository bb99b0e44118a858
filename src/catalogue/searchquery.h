#pragma once

#include <QString>
#include <QVariantList>

// The statements of the search screen, with every value the user chose bound as a
// parameter. A search finds the designs with their 'Default' media rows (as the explore
// list joins them), without duplicate rows, ordered by design_title, that meet every
// condition asked for. Rows carry what the result tiles and the case study's paging read:
// design_id, design_title, design_type, age_range, the three location columns and the
// media row's thumbnail_url and url. The conditions:
// - age, play system, solution: the column contains the chosen value ("any": no
//   condition); the value is matched as written ("%" and "_" are no wildcards), ASCII
//   letters in any case;
// - price, only while pricing mode is on: with the upper end at the top of the range,
//   price_approx from the lower end up to 9999999, or a featured design whatever its
//   price; below the top, price_approx between the two ends and no featured design;
// - keyword (trimmed; none when empty): the design's search text (SearchIndex) contains
//   the keyword folded the same way, so it matches what the user reads; "%", "_", "*",
//   "?" and "[" in it stand for themselves.
namespace SearchQuery {

inline const QString ANY = QStringLiteral("any");
inline constexpr int OPEN_TOP = 9999999;

struct Filters
{
    QString age = ANY;
    QString system = ANY;
    QString solution = ANY;
    bool priced = false; // pricing mode on: the price range is a condition
    double minPrice = 0;
    double maxPrice = 0;
    double rangeMax = 0; // the slider's top: a maxPrice there means no upper limit
    QString keyword;
};

struct Statement
{
    QString sql;
    QVariantList params;
};

Statement search(const Filters &filters);
// Every design, as the first showing lists them.
Statement everyDesign();
// The first rows of a search's answer, in its order: what a screen shows before the rest.
Statement firstRows(const Statement &search, int rows);
// The distinct stored values of a list column ("system_type", "solution_type").
QString distinctValues(const QString &column);

// A value matched as itself inside LIKE ... ESCAPE '\'.
QString likeEscaped(const QString &value);
// A value matched as itself inside a GLOB pattern.
QString globEscaped(const QString &value);

} // namespace SearchQuery
