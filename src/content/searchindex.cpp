/*
 * Prepares the folded texts that a keyword is matched against, and the indexes that lists of
 * designs read from. fold() normalises one value, searchText() joins the folded columns of a row,
 * and ensure() stores the result under the row's rowid. The triggers that ensure() creates just
 * delete stale texts, because the folding happens here in C++; a changed design therefore has no
 * text until ensure() runs again. Once its savepoint is open, ensure() leaves either by releasing
 * it or through fail(), which undoes the work.
 */
#include "content/searchindex.h"

#include "content/contentschema.h"
#include "content/databaseconnection.h"
#include "content/htmlentities.h"

#include <QSet>
#include <algorithm>

namespace {

// The three statements must name the same savepoint. A savepoint can be opened inside a
// transaction that is already running, where a plain BEGIN would fail.
const QString kSavepoint = QStringLiteral("SAVEPOINT search_index");
const QString kRelease = QStringLiteral("RELEASE search_index");
const QString kRollback = QStringLiteral("ROLLBACK TO search_index");

// The triggers that keep the texts honest; all three or none belong to the index.
const QStringList &triggerNames()
{
    // ensure() picks these by position: 0 for insert, 1 for update, 2 for delete.
    static const QStringList names{QStringLiteral("case_study_search_inserted"),
                                   QStringLiteral("case_study_search_changed"),
                                   QStringLiteral("case_study_search_removed")};
    return names;
}

// Tells whether folding comes down to lower-casing, which lets fold() skip decoding and
// decomposition. An ampersand may start an entity, and line breaks and tabs have to become spaces,
// so these rule the short way out although they are ASCII.
bool isPlainAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80 || c == QLatin1Char('&') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            return false;
    }
    return true;
}

// Replaces one character by one, so words on both sides of a line break stay apart.
QChar plainPunctuation(QChar c)
{
    switch (c.unicode()) {
    case 0x2018: // left and right single quotation marks, the reversed one, the modifier
    case 0x2019: // letter apostrophe and the prime: what a tablet keyboard's "'" becomes
    case 0x201B:
    case 0x02BC:
    case 0x2032:
        return QLatin1Char('\'');
    case 0x201C:
    case 0x201D:
    case 0x201F:
    case 0x2033:
        return QLatin1Char('"');
    case '\n':
    case '\r':
    case '\t':
        return QLatin1Char(' ');
    default:
        return c;
    }
}

QStringList tableColumns(DatabaseConnection &connection, const QString &table)
{
    SQLResult result;
    QStringList columns;
    if (!connection.execute(QStringLiteral("PRAGMA table_info(%1)").arg(table), {}, &result))
        return columns;
    for (const QVariant &row : result.rows())
        columns.append(row.toMap().value(QStringLiteral("name")).toString());
    return columns;
}

// ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE has to follow; the
// other way round the changes would be kept. Neither call is given an error object, so why still
// holds the first failure. Returning false lets callers end with one statement.
bool fail(DatabaseConnection &connection, const SQLError &why, QString *error)
{
    connection.execute(kRollback);
    connection.execute(kRelease);
    if (error)
        *error = why.toString();
    return false;
}

} // namespace

namespace SearchIndex {

// Changing this list or fold() does not renew texts already stored, since ensure() discards them
// only when a trigger is missing.
QStringList searchedColumns()
{
    using namespace ContentSchema::Column;
    return {SEARCH_KEYWORDS, DESIGN_ID,     DESIGN_TITLE,   DESIGN_TYPE,
            SYSTEM_TYPE,     LOCATION_CITY, LOCATION_STATE, LOCATION_COUNTRY,
            IPEMA_CSA,       STORY,         COLOR_PALETTE};
}

// The steps depend on their order: entities are decoded first so that the characters they stand
// for can be decomposed, and marks can be dropped only once they are split from their letters. "É"
// becomes "E" plus U+0301, loses the mark and folds to "e".
QString fold(const QString &text)
{
    if (isPlainAscii(text))
        return text.toLower();
    const QString decoded = text.contains(QLatin1Char('&')) ? HtmlEntities::decode(text) : text;
    const QString split = decoded.normalized(QString::NormalizationForm_KD);
    QString kept;
    kept.reserve(split.size());
    for (const QChar c : split) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        kept.append(plainPunctuation(c));
    }
    return kept.toCaseFolded();
}

// A column the row lacks adds nothing, so tables without some of the searched columns still work.
QString searchText(const QVariantMap &row)
{
    QString joined;
    for (const QString &column : searchedColumns())
        joined += fold(row.value(column).toString());
    return joined;
}

bool ensure(DatabaseConnection &connection, QString *error)
{
    const QStringList columns = tableColumns(connection, ContentSchema::CASE_STUDIES);
    if (columns.isEmpty())
        return true;
    // Columns the table lacks must be left out, because the trigger and the SELECT below name them
    // and would fail.
    QStringList searched;
    for (const QString &column : searchedColumns()) {
        if (columns.contains(column))
            searched.append(column);
    }

    SQLError why;
    // Returns directly instead of through fail(), as there is no savepoint to roll back yet.
    if (!connection.execute(kSavepoint, {}, nullptr, &why, QStringLiteral("begin"))) {
        if (error)
            *error = why.toString();
        return false;
    }
    if (!connection.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2 INTEGER PRIMARY "
                                           "KEY, %3 TEXT NOT NULL)")
                                .arg(TABLE, KEY_COLUMN, TEXT_COLUMN),
                            {}, nullptr, &why))
        return fail(connection, why, error);

    // SQLite drops a table's triggers together with the table, so their presence is the sign that
    // the stored texts were kept in step with this very table.
    SQLResult found;
    if (!connection.execute(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' "
                                           "AND tbl_name = 'case_studies'"),
                            {}, &found, &why))
        return fail(connection, why, error);
    QSet<QString> present;
    for (const QVariant &row : found.rows())
        present.insert(row.toMap().value(QStringLiteral("name")).toString());
    bool complete = true;
    for (const QString &name : triggerNames())
        complete = complete && present.contains(name);

    if (!complete) {
        // The design table is new (an import, a foreign file) or was never indexed: no
        // text there can be trusted to belong to the row with its key.
        QStringList changed{QStringLiteral("NEW.rowid IS NOT OLD.rowid")};
        // IS NOT compares NULL like a value, so a change from NULL to a text counts; with <> the
        // comparison would yield NULL and the trigger would not fire.
        for (const QString &column : searched)
            changed.append(QStringLiteral("NEW.%1 IS NOT OLD.%1").arg(column));
        // Left open at the end: each trigger adds the rowid whose text has to go.
        const QString drop = QStringLiteral("DELETE FROM %1 WHERE %2 = ").arg(TABLE, KEY_COLUMN);
        // Old texts and leftover triggers go first, since a partly present set would make CREATE
        // TRIGGER fail on the existing name.
        QStringList script{QStringLiteral("DELETE FROM %1").arg(TABLE)};
        for (const QString &name : triggerNames())
            script.append(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name));
        // A row replaced by INSERT OR REPLACE does not fire delete triggers by default, so the
        // insert also clears what is stored under its rowid.
        script.append(QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON case_studies BEGIN %2 "
                                     "NEW.rowid; END")
                          .arg(triggerNames().at(0), drop));
        script.append(QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE ON case_studies WHEN %2 "
                                     "BEGIN %3 OLD.rowid; END")
                          .arg(triggerNames().at(1), changed.join(QStringLiteral(" OR ")), drop));
        script.append(QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON case_studies BEGIN %2 "
                                     "OLD.rowid; END")
                          .arg(triggerNames().at(2), drop));
        for (const QString &statement : std::as_const(script)) {
            if (!connection.execute(statement, {}, nullptr, &why))
                return fail(connection, why, error);
        }
    }

    // The alias puts the rowid into the row map under KEY_COLUMN, ready for the insert below;
    // searchText() does not look at it.
    QStringList selected{QStringLiteral("rowid AS %1").arg(KEY_COLUMN)};
    for (const QString &column : std::as_const(searched))
        selected.append(column);
    // Finds rows that were never indexed as well as those whose text a trigger removed. When
    // nothing changed the answer is empty and no text is written.
    SQLResult missing;
    if (!connection.execute(QStringLiteral("SELECT %1 FROM case_studies WHERE rowid NOT IN "
                                           "(SELECT %2 FROM %3)")
                                .arg(selected.join(QStringLiteral(", ")), KEY_COLUMN, TABLE),
                            {}, &missing, &why))
        return fail(connection, why, error);
    const QString insert =
        QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)").arg(TABLE, KEY_COLUMN, TEXT_COLUMN);
    for (const QVariant &entry : missing.rows()) {
        const QVariantMap row = entry.toMap();
        if (!connection.execute(insert, {row.value(KEY_COLUMN), searchText(row)}, nullptr, &why))
            return fail(connection, why, error);
    }
    // The search and every list join each design with its media rows by design id; an
    // index spares each of them building one of its own.
    if (tableColumns(connection, ContentSchema::MEDIA)
            .contains(ContentSchema::Column::LINKED_DESIGN_ID) &&
        !connection.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON media (%2)")
                                .arg(MEDIA_INDEX, ContentSchema::Column::LINKED_DESIGN_ID),
                            {}, nullptr, &why))
        return fail(connection, why, error);
    // The explore list reads these columns of every design in title order, joined with
    // its default picture; indexes that hold them spare reading each design's whole row
    // (its story and the rest) and sorting the list.
    const QStringList mediaColumns = tableColumns(connection, ContentSchema::MEDIA);
    // The column checks come before the statement in the condition, so a media table without these
    // columns skips the index instead of failing.
    if (mediaColumns.contains(ContentSchema::Column::LINKED_DESIGN_ID) &&
        mediaColumns.contains(QStringLiteral("media_type")) &&
        mediaColumns.contains(QStringLiteral("thumbnail_url")) &&
        !connection.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON media "
                                           "(linked_design_id, media_type, thumbnail_url)")
                                .arg(MEDIA_LIST_INDEX),
                            {}, nullptr, &why))
        return fail(connection, why, error);
    // design_title has to stay first, because an index is sorted by its leading column.
    const QStringList listed{QStringLiteral("design_title"),    QStringLiteral("design_id"),
                             QStringLiteral("design_type"),     QStringLiteral("age_range"),
                             QStringLiteral("location_city"),   QStringLiteral("location_state"),
                             QStringLiteral("location_country")};
    if (std::all_of(listed.begin(), listed.end(),
                    [&](const QString &column) { return columns.contains(column); }) &&
        !connection.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON case_studies (%2)")
                                .arg(DESIGN_LIST_INDEX, listed.join(QStringLiteral(", "))),
                            {}, nullptr, &why))
        return fail(connection, why, error);
    // Releasing the outermost savepoint commits; inside a larger transaction the changes wait for
    // that one's commit.
    if (!connection.execute(kRelease, {}, nullptr, &why, QStringLiteral("commit")))
        return fail(connection, why, error);
    return true;
}

} // namespace SearchIndex
