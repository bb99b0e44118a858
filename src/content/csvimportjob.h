#pragma once

#include "content/contentjob.h"
#include "content/sheetwriter.h"

#include <QString>
#include <QStringList>

class CSVLoader;

// Rebuilds the eight content tables from the sheets "<configDir>/<table>.csv", in
// import order, through the application's connection, one transaction per table. Each
// sheet is loaded in the background while the previous table is still being written.
//
// A sheet that cannot be read (SheetUnreadable) or whose header is refused
// (SheetRefused) stops the import: the sheets after it are not touched. A table that
// cannot be written keeps its previous rows while the other sheets go on; the import
// then fails with TableNotWritten. The job ends once every table it handed to the
// database has answered, so nothing of it runs afterwards; on success, after logging
// "DB READY".
class CsvImportJob : public ContentJob
{
    Q_OBJECT
public:
    enum Error {
        SheetUnreadable = FirstJobError,
        SheetRefused,
        TableNotWritten,
    };

    explicit CsvImportJob(const QString &configDir, QObject *parent = nullptr);

    int tablesWritten() const { return _tablesWritten; }

signals:
    void tableWritten(const QString &table, int rows);

protected:
    void doStart() override;

private:
    void loadCurrentSheet();
    void onSheetLoaded();
    void onSheetFailed(const QString &error);
    void onTableWritten(const SheetWriter::Result &result);
    void stop(int error, const QString &message);
    void finishWhenAnswered();

    QString _configDir;
    CSVLoader *_loader;
    int _sheetIndex = 0;
    int _tablesHandedOn = 0;
    int _tablesAnswered = 0;
    int _tablesWritten = 0;
    bool _stopped = false; // no further sheet is read
    int _stopError = NoError;
    QStringList _problems;
};
