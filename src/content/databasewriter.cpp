#include "content/databasewriter.h"

#include "content/contentschema.h"
#include "content/csvloader.h"
#include "content/database.h"
#include "content/logging.h"
#include "platform/settings.h"
#include "core/datastore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <memory>

DatabaseWriter::DatabaseWriter(QObject *parent) : QObject(parent), _loader(new CSVLoader(this))
{
    QObject::connect(_loader, &CSVLoader::complete, this, &DatabaseWriter::onSheetLoaded);
    QObject::connect(_loader, &CSVLoader::failed, this, &DatabaseWriter::onSheetFailed);
}

void DatabaseWriter::init()
{
    if (!_listening) {
        _listening = true;
        QObject::connect(Database::getInstance(), &DatabaseNotifier::opened, this,
                         &DatabaseWriter::onDatabaseOpened);
    }
    if (Database::isOpen()) {
        // Opened before we listened: the caller still hears of it, after init() returns.
        QMetaObject::invokeMethod(this, &DatabaseWriter::complete, Qt::QueuedConnection);
        return;
    }
    QString name = DataStore::getString(QStringLiteral("database_name"));
    if (name.isEmpty())
        name = ContentSchema::DATABASE_NAME;
    Database::connect(name);
}

void DatabaseWriter::onDatabaseOpened()
{
    emit complete();
}

QString DatabaseWriter::sheetPath(const QString &configDir, const QString &table)
{
    return QDir(configDir).filePath(table + QStringLiteral(".csv"));
}

void DatabaseWriter::loadCSV()
{
    if (_importing) {
        qCInfo(lcContent) << "an import is already running";
        return;
    }
    _importing = true;
    ++_run;
    _sheetIndex = 0;
    _tablesWritten = 0;
    _tablesAnswered = 0;
    loadCurrentSheet();
}

void DatabaseWriter::loadCurrentSheet()
{
    const QString configDir =
        QDir(Settings::current().appDir).filePath(ContentSchema::CONFIG_FOLDER);
    _loader->loadCSV(sheetPath(configDir, ContentSchema::importSheets().at(_sheetIndex)));
}

void DatabaseWriter::onSheetFailed(const QString &error)
{
    if (_importing)
        stop(error);
}

void DatabaseWriter::stop(const QString &message)
{
    qCWarning(lcContent).noquote() << "import stopped:" << message;
    _importing = false;
    emit failed(message);
}

void DatabaseWriter::onSheetLoaded()
{
    if (!_importing)
        return;
    const QStringList sheets = ContentSchema::importSheets();
    const QString table = sheets.at(_sheetIndex);
    QString error;
    std::optional<SheetPlan> plan = SheetPlan::fromLines(table, _loader->lines(), &error);
    if (!plan) {
        stop(error);
        return;
    }
    auto shared = std::make_shared<const SheetPlan>(std::move(*plan));
    const quint64 run = _run;
    Database::run<SheetWriter::Result>(
        [shared](DatabaseConnection &connection) {
            return SheetWriter::write(connection, *shared);
        },
        [this, run](const SheetWriter::Result &result) { onTableWritten(run, result); }, this);
    // The next sheet loads at once; its statements still run after this table's.
    if (_sheetIndex + 1 < sheets.size()) {
        ++_sheetIndex;
        loadCurrentSheet();
    }
}

void DatabaseWriter::onTableWritten(quint64 run, const SheetWriter::Result &result)
{
    if (run != _run)
        return;
    ++_tablesAnswered;
    for (const QString &skipped : result.skipped)
        qCWarning(lcContent).noquote() << skipped;
    const qsizetype count = ContentSchema::importSheets().size();
    if (result.ok) {
        ++_tablesWritten;
        emit tableWritten(result.table, result.rowsWritten);
    } else {
        // The other sheets go on; without this table the import does not complete.
        const QString message =
            QStringLiteral("table not written, its previous rows are kept: ") + result.error;
        qCWarning(lcContent).noquote() << message;
        emit failed(message);
    }
    if (_tablesAnswered == count)
        _importing = false;
    if (_tablesWritten == count) {
        qCInfo(lcContent) << "DB READY";
        emit complete();
    }
}

SheetWriter::Result DatabaseWriter::importSheet(DatabaseConnection &connection,
                                                const QString &table, const QString &csvFile)
{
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
    QStringList tables = ContentSchema::importSheets();
    if (QFileInfo::exists(sheetPath(configDir, ContentSchema::IMAGE_RECOGNITION)))
        tables.append(ContentSchema::IMAGE_RECOGNITION);

    const QString target = QFileInfo(databasePath).absoluteFilePath();
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return failWith(QStringLiteral("cannot create the folder of %1").arg(target));
    const QString temporary = target + QStringLiteral(".importing");
    auto removeTemporary = [temporary] {
        QFile::remove(temporary);
        QFile::remove(temporary + QStringLiteral("-journal"));
    };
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
    if (std::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        removeTemporary();
        return failWith(QStringLiteral("cannot move the new database to %1").arg(target));
    }
    if (progress)
        progress(int(tables.size()), int(tables.size()), QString());
    return true;
}
