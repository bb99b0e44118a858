#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// The "import" command: runs the application's importer over APPDIR/config/*.csv into
// APPDIR/app/2014/_database/orv-db.db (the image_recognition sheet included), which
// is replaced only when every table was written. On a terminal it draws a progress bar
// on err; it always ends with one line per table and its row count on out.
class ContentImport
{
public:
    static int run(const QString &appDir, QTextStream &out, QTextStream &err, bool terminal);
    static QString databasePath(const QString &appDir);
};
