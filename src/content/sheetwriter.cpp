#include "content/sheetwriter.h"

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
    QList<DatabaseConnection::BatchFailure> failures;
    if (!connection.executeBatch(plan.insertSql, plan.rows, &failures, &error))
        return fail(error);
    if (!connection.execute(kRelease, {}, nullptr, &error, QStringLiteral("commit")))
        return fail(error);
    for (const DatabaseConnection::BatchFailure &failure : failures) {
        result.skipped.append(QStringLiteral("%1.csv line %2: %3; row skipped")
                                  .arg(plan.table)
                                  .arg(plan.rowLines.value(failure.row))
                                  .arg(failure.message));
    }
    result.rowsWritten = int(plan.rows.size() - failures.size());
    result.ok = true;
    return result;
}
