/*
 * Replaces one table's content from a prepared plan inside a savepoint. The drop, create and
 * insert statements all come from the plan, so this code only binds and runs them. A failure
 * around the table as a whole goes through one rollback path, while a failing row is only noted
 * and the loop goes on. After the release, two particular tables also get their search data
 * brought up to date.
 */
#include "content/sheetwriter.h"

#include "content/contentschema.h"
#include "content/searchindex.h"

#include <sqlite3.h>

namespace {
const QString kSavepoint = QStringLiteral("SAVEPOINT sheet_import");
const QString kRelease = QStringLiteral("RELEASE sheet_import");
const QString kRollback = QStringLiteral("ROLLBACK TO sheet_import");
} // namespace

SheetWriter::Result SheetWriter::write(DatabaseConnection &connection, const SheetPlan &plan)
{
    Result result;
    result.table = plan.table;
    for (const SheetPlan::Rejected &rejected : plan.rejected)
        result.skipped.append(rejected.message);

    SQLError error;
    // A savepoint rather than BEGIN: it also nests inside a transaction a caller opened.
    if (!connection.execute(kSavepoint, {}, nullptr, &error, QStringLiteral("begin"))) {
        result.error = plan.table + QStringLiteral(": ") + error.details;
        return result;
    }
    // ROLLBACK TO undoes the work but leaves the savepoint open, so the release must follow to
    // close it. The skipped messages are cleared because the old table is back and no row of this
    // plan was left out of it.
    auto fail = [&](const SQLError &why) {
        connection.execute(kRollback);
        connection.execute(kRelease);
        result.error = plan.table + QStringLiteral(": ") + why.details;
        result.skipped.clear();
        return result;
    };
    if (!connection.execute(plan.dropSql, {}, nullptr, &error))
        return fail(error);
    if (!connection.execute(plan.createSql, {}, nullptr, &error))
        return fail(error);
    sqlite3_stmt *insert = connection.compiled(plan.insertSql, &error);
    if (!insert)
        return fail(error);
    const int columns = int(plan.columns.size());
    QStringList failures;
    for (int row = 0; row < plan.rowCount(); ++row) {
        for (int c = 0; c < columns; ++c) {
            const SheetPlan::Value &value = plan.value(row, c);
            switch (value.kind) {
            case SheetPlan::Value::Integer:
                // SQLite numbers parameters from 1, so column 0 of the plan binds to parameter 1.
                sqlite3_bind_int64(insert, c + 1, value.integer);
                break;
            case SheetPlan::Value::Real:
                sqlite3_bind_double(insert, c + 1, value.real);
                break;
            default:
                // The plan outlives the statement's use of its bytes.
                sqlite3_bind_text(insert, c + 1, plan.text.constData() + value.offset, value.length,
                                  SQLITE_STATIC);
                break;
            }
        }
        const int rc = sqlite3_step(insert);
        // The statement must be reset before the next row can bind to it. The step's code is kept
        // in rc first, as the message below needs it.
        sqlite3_reset(insert);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            failures.append(QStringLiteral("%1.csv line %2: %3; row skipped")
                                .arg(plan.table)
                                .arg(plan.rowLines.value(row))
                                .arg(connection.lastError(rc, QStringLiteral("execute")).details));
        }
    }
    // Drops the statement's pointers into plan.text, which were bound without a copy.
    sqlite3_clear_bindings(insert);
    if (!connection.execute(kRelease, {}, nullptr, &error, QStringLiteral("commit")))
        return fail(error);
    result.skipped.append(failures);
    // Rows rejected while planning are not in rowCount(): 10 planned rows with 2 failed inserts
    // give 8.
    result.rowsWritten = plan.rowCount() - int(failures.size());
    result.ok = true;
    // A new design table gets its keyword search texts at once, a new media table its
    // index by design.
    QString indexError;
    const bool indexed =
        plan.table == ContentSchema::CASE_STUDIES || plan.table == ContentSchema::MEDIA;
    // The table is already released here, so a failure adds a message but leaves ok true.
    if (indexed && !SearchIndex::ensure(connection, &indexError))
        result.skipped.append(QStringLiteral("search texts not made: ") + indexError);
    return result;
}
