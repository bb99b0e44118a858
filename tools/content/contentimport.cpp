/*
 * Turns the sheets of an application directory into its database and reports the outcome as text
 * and an exit code. run() checks the config folder, hands the work to DatabaseWriter with a
 * progress callback, then opens the written file again to count its rows. Progress, warnings and
 * errors go to err, the closing summary to out.
 */
#include "contentimport.h"

#include "content/contentschema.h"
#include "content/databasewriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

// Rows per table of the written database, read back as a check of what the app sees.
QList<std::pair<QString, qint64>> countRows(const QString &file)
{
    QList<std::pair<QString, qint64>> counts;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, so it is closed on this path too.
        sqlite3_close(db);
        return counts;
    }
    for (const QString &table : ContentSchema::allTables()) {
        sqlite3_stmt *statement = nullptr;
        // Table names come from the fixed list above, never from a sheet.
        const QByteArray sql = "SELECT count(*) FROM \"" + table.toUtf8() + "\"";
        // A table that cannot be queried is left out of the list instead of being shown with 0
        // rows.
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            counts.append({table, sqlite3_column_int64(statement, 0)});
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return counts;
}

} // namespace

QString ContentImport::databasePath(const QString &appDir)
{
    return QDir(appDir).filePath(ContentSchema::DATABASE_FOLDER + ContentSchema::DATABASE_NAME);
}

int ContentImport::run(const QString &appDir, QTextStream &out, QTextStream &err, bool terminal)
{
    const QString config = QDir(appDir).filePath(ContentSchema::CONFIG_FOLDER);
    if (!QFileInfo(config).isDir()) {
        err << "import: " << config << " is not a folder\n";
        return 1;
    }
    const QString target = databasePath(appDir);
    QElapsedTimer timer;
    timer.start();
    auto progress = [&](int index, int count, const QString &sheet) {
        if (!terminal)
            return;
        const int width = 30;
        // Integer share of the 30 cells: sheet 5 of 12 gives 12 '#' and 18 dots. A count of 0
        // draws a full bar instead of dividing by zero.
        const int done = count > 0 ? index * width / count : width;
        // The carriage return redraws the same line, and the padding to 20 characters wipes the
        // rest of a longer sheet name. Without a newline the flush is what makes it appear.
        err << "\r  [" << QString(done, QLatin1Char('#')) << QString(width - done, QLatin1Char('.'))
            << "] " << index << "/" << count << " "
            << (sheet.isEmpty() ? QStringLiteral("done") : sheet).leftJustified(20) << Qt::flush;
        if (index == count)
            err << "\n";
    };
    QString error;
    QStringList warnings;
    const bool ok = DatabaseWriter::importToFile(config, target, &error, progress, &warnings);
    // The bar may have stopped in the middle of its line; the messages below need a fresh one.
    if (terminal && !ok)
        err << "\n";
    for (const QString &w : warnings)
        err << "import: warning: " << w << "\n";
    if (!ok) {
        err << "import: " << error << "\n"
            << "import: " << target << " was left as it was\n";
        return 1;
    }
    QStringList parts;
    for (const auto &[table, rows] : countRows(target))
        parts.append(QStringLiteral("%1 %2").arg(table).arg(rows));
    out << "import: " << target << " (" << timer.elapsed()
        << " ms): " << parts.join(QStringLiteral(", ")) << "\n";
    return 0;
}
