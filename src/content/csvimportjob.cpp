/*
 * Passes sheets through two overlapping stages: the loader reads one file at a time, its lines
 * become a plan, and the plan goes to the database while the next sheet loads. Load and write
 * answers arrive separately, so the counts of tables handed on and answered, together with
 * _stopped, decide when the job may finish.
 */
#include "content/csvimportjob.h"

#include "content/contentschema.h"
#include "content/csvloader.h"
#include "content/database.h"
#include "content/databasewriter.h"
#include "content/logging.h"

#include <memory>

CsvImportJob::CsvImportJob(const QString &configDir, QObject *parent)
    : ContentJob(parent), _configDir(configDir), _loader(new CSVLoader(this))
{
    connect(_loader, &CSVLoader::complete, this, &CsvImportJob::onSheetLoaded);
    connect(_loader, &CSVLoader::failed, this, &CsvImportJob::onSheetFailed);
}

void CsvImportJob::doStart()
{
    loadCurrentSheet();
}

void CsvImportJob::loadCurrentSheet()
{
    const QString table = ContentSchema::importSheets().at(_sheetIndex);
    _loader->loadCSV(DatabaseWriter::sheetPath(_configDir, table));
}

void CsvImportJob::onSheetFailed(const QString &error)
{
    stop(SheetUnreadable, error);
}

void CsvImportJob::onSheetLoaded()
{
    const QStringList sheets = ContentSchema::importSheets();
    const QString table = sheets.at(_sheetIndex);
    QString error;
    std::optional<SheetPlan> plan = SheetPlan::fromLines(table, _loader->lines(), &error);
    if (!plan) {
        stop(SheetRefused, error);
        return;
    }
    // The write runs after this method has returned, so the lambda shares ownership of the plan.
    auto shared = std::make_shared<const SheetPlan>(std::move(*plan));
    ++_tablesHandedOn;
    Database::run<SheetWriter::Result>(
        [shared](DatabaseConnection &connection) {
            return SheetWriter::write(connection, *shared);
        },
        [this](const SheetWriter::Result &result) { onTableWritten(result); }, this);
    // The next sheet loads at once; its statements still run after this table's.
    if (_sheetIndex + 1 < sheets.size()) {
        ++_sheetIndex;
        loadCurrentSheet();
    } else {
        // The check for the end is left to onTableWritten(), since the table just handed on has
        // still to answer.
        _stopped = true;
    }
}

void CsvImportJob::onTableWritten(const SheetWriter::Result &result)
{
    // Failed writes count as answers too, otherwise the job would never finish.
    ++_tablesAnswered;
    for (const QString &skipped : result.skipped)
        qCWarning(lcContent).noquote() << skipped;
    if (result.ok) {
        ++_tablesWritten;
        emit tableWritten(result.table, result.rowsWritten);
    } else {
        const QString message =
            QStringLiteral("table not written, its previous rows are kept: ") + result.error;
        qCWarning(lcContent).noquote() << message;
        _problems.append(message);
    }
    finishWhenAnswered();
}

void CsvImportJob::stop(int error, const QString &message)
{
    qCWarning(lcContent).noquote() << "import stopped:" << message;
    _stopped = true;
    _stopError = error;
    // Put first, so the reason for the stop leads the error text, ahead of earlier write problems.
    _problems.prepend(message);
    finishWhenAnswered();
}

void CsvImportJob::finishWhenAnswered()
{
    // If the third sheet is unreadable while one of two tables has answered, 1 < 2 keeps the job
    // waiting; the second answer ends it.
    if (!_stopped || _tablesAnswered < _tablesHandedOn)
        return;
    if (_stopError != NoError) {
        finish(_stopError, _problems.join(QStringLiteral("; ")));
    } else if (!_problems.isEmpty()) {
        finish(TableNotWritten, _problems.join(QStringLiteral("; ")));
    } else {
        qCInfo(lcContent) << "DB READY";
        finish();
    }
}
