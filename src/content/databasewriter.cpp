/*
 * Starts the open and import jobs, and builds a database file from CSV sheets in three steps per
 * sheet: read the lines, plan them, write the plan. A whole import goes into a temporary file
 * beside the target, which is renamed over the target only after each sheet has succeeded. The
 * running import job is the only thing remembered between calls.
 */
#include "content/databasewriter.h"

#include "content/contentschema.h"
#include "content/csvimportjob.h"
#include "content/csvloader.h"
#include "content/databaseopenjob.h"
#include "content/logging.h"
#include "platform/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

DatabaseOpenJob *DatabaseWriter::init()
{
    auto *job = new DatabaseOpenJob(this);
    job->start();
    return job;
}

CsvImportJob *DatabaseWriter::loadCSV()
{
    // _import is a QPointer, so it also turns null if the job is deleted before it reports its
    // end.
    if (_import) {
        qCInfo(lcContent) << "an import is already running";
        return _import;
    }
    const QString configDir =
        QDir(Settings::current().appDir).filePath(ContentSchema::CONFIG_FOLDER);
    _import = new CsvImportJob(configDir, this);
    // Forgotten as soon as it ends, so the next call starts a new import.
    connect(_import, &ContentJob::finished, this, [this] { _import = nullptr; });
    _import->start();
    return _import;
}

QString DatabaseWriter::sheetPath(const QString &configDir, const QString &table)
{
    return QDir(configDir).filePath(table + QStringLiteral(".csv"));
}

SheetWriter::Result DatabaseWriter::importSheet(DatabaseConnection &connection,
                                                const QString &table, const QString &csvFile)
{
    // A failed read or plan returns early with the error filled in and nothing written to the
    // connection.
    SheetWriter::Result result;
    result.table = table;
    CsvLines lines;
    if (!CSVLoader::readSheet(csvFile, &lines, &result.error))
        return result;
    std::optional<SheetPlan> plan = SheetPlan::fromLines(table, lines, &result.error);
    if (!plan)
        return result;
    return SheetWriter::write(connection, *plan);
}

bool DatabaseWriter::importToFile(const QString &configDir, const QString &databasePath,
                                  QString *error, Progress progress, QStringList *warnings)
{
    auto failWith = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    // The image recognition sheet joins the list only if its file exists, so its absence is no
    // error.
    QStringList tables = ContentSchema::importSheets();
    if (QFileInfo::exists(sheetPath(configDir, ContentSchema::IMAGE_RECOGNITION)))
        tables.append(ContentSchema::IMAGE_RECOGNITION);

    const QString target = QFileInfo(databasePath).absoluteFilePath();
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return failWith(QStringLiteral("cannot create the folder of %1").arg(target));
    // Kept in the target's folder so that the final rename stays within one file system:
    // /data/a.db is built as /data/a.db.importing.
    const QString temporary = target + QStringLiteral(".importing");
    auto removeTemporary = [temporary] {
        QFile::remove(temporary);
        QFile::remove(temporary + QStringLiteral("-journal"));
    };
    // An import that was cut short may have left its file here, and opening it would start from
    // those contents.
    removeTemporary();

    DatabaseConnection connection;
    SQLError openError;
    if (!connection.open(temporary, &openError))
        return failWith(QStringLiteral("cannot create %1: %2").arg(temporary, openError.details));
    for (int i = 0; i < tables.size(); ++i) {
        if (progress)
            progress(i, int(tables.size()), tables.at(i));
        const SheetWriter::Result result =
            importSheet(connection, tables.at(i), sheetPath(configDir, tables.at(i)));
        // Collected before the failure check, so rows skipped in the failing sheet are reported
        // too.
        if (warnings)
            warnings->append(result.skipped);
        if (!result.ok) {
            connection.close();
            removeTemporary();
            return failWith(result.error);
        }
    }
    connection.close();
    // A journal left by an interrupted writer of the old file must not meet the new one.
    QFile::remove(target + QStringLiteral("-journal"));
    // On POSIX systems rename() replaces an existing target in one step, whereas QFile::rename()
    // refuses when the target exists.
    if (std::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        removeTemporary();
        return failWith(QStringLiteral("cannot move the new database to %1").arg(target));
    }
    if (progress)
        progress(int(tables.size()), int(tables.size()), QString());
    return true;
}
