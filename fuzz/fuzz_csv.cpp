// The CSV reader: the bytes of a sheet prepared into lines, planned into a table and
// written into an SQLite database in memory, as the importer does with a sheet file.

#include "content/csvlines.h"
#include "content/databaseconnection.h"
#include "content/sheetplan.h"
#include "content/sheetwriter.h"
#include "fuzzsupport.h"

using FuzzSupport::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::silenceQtMessages();

    const CsvLines lines = CsvLines::prepare(FuzzSupport::bytes(data, size));
    require(lines.size() >= 1);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto &[start, length] = lines.spans[size_t(i)];
        require(start >= 0 && length >= 0 && start + length <= lines.data.size());
    }

    QString error;
    const std::optional<SheetPlan> plan =
        SheetPlan::fromLines(QStringLiteral("sheet"), lines, &error);
    if (!plan) {
        require(!error.isEmpty());
        return 0;
    }
    require(plan->values.size() == size_t(plan->rowCount()) * size_t(plan->columns.size()));
    for (int row = 0; row < plan->rowCount(); ++row) {
        for (int column = 0; column < int(plan->columns.size()); ++column)
            (void)plan->variant(row, column);
    }

    // A connection of its own for each sheet, as an import has: a connection keeps
    // every statement it compiled, and every generated header makes new ones.
    DatabaseConnection connection;
    require(connection.open(QStringLiteral(":memory:")));
    const SheetWriter::Result result = SheetWriter::write(connection, *plan);
    if (result.ok) {
        require(result.rowsWritten + result.skipped.size() ==
                plan->rowCount() + plan->rejected.size());
    } else {
        require(!result.error.isEmpty());
    }
    return 0;
}
