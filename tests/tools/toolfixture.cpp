/*
 * Runs the content tool as a separate process and gives tests simple file helpers for sheets and
 * folder trees. Sheets are handled as lists of lines: readLines loads them, columnOf and findRow
 * locate a cell, splitCells and joinCells take a line apart and rebuild it, and writeLines stores
 * the result. Failures come back as return values, so the calling test decides what to do with
 * them.
 */
#include "toolfixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

namespace ToolFixture {

Run runTool(const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.start(QStringLiteral(CORVELLA_CONTENT_TOOL), arguments);
    Run run;
    // Starting has its own limit of 30 seconds; timeoutMs covers the run after that. On this path
    // code keeps its initial -1.
    if (!process.waitForStarted(30000) || !process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits for the killed process to end before the QProcess is destroyed.
        process.waitForFinished();
        run.err = QStringLiteral("did not finish: ") + process.errorString();
        return run;
    }
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

QStringList splitCells(const QString &line)
{
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (const QChar c : line) {
        // A quote switches the state and is itself dropped, so "a,b",c gives the two cells a,b and
        // c.
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char(',') && !quoted) {
            cells.append(cell);
            cell.clear();
        } else
            cell += c;
    }
    // The last cell has no comma after it. An empty line therefore gives one empty cell, and a
    // trailing comma an empty last cell.
    cells.append(cell);
    return cells;
}

QString joinCells(const QStringList &cells)
{
    QStringList out;
    for (const QString &c : cells)
        out.append(c.contains(QLatin1Char(',')) ? QLatin1Char('"') + c + QLatin1Char('"') : c);
    return out.join(QLatin1Char(','));
}

QStringList readLines(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // The newline that ends the file leaves an empty piece after the split. Dropping it makes the
    // list size equal the number of lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool writeLines(const QString &file, const QStringList &lines)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) >= 0;
}

int columnOf(const QStringList &lines, const QString &name)
{
    // Header cells have the form name:type, and the part before the first colon is compared.
    const QStringList header = lines.value(0).split(QLatin1Char(','));
    for (int i = 0; i < header.size(); ++i) {
        if (header[i].section(QLatin1Char(':'), 0, 0) == name)
            return i;
    }
    return -1;
}

int findRow(const QStringList &lines, int column, const QString &value)
{
    for (int i = 2; i < lines.size(); ++i) {
        if (splitCells(lines[i]).value(column) == value)
            return i + 1;
    }
    return 0;
}

bool copyTree(const QString &from, const QString &to)
{
    QDir source(from);
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo &info :
         source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = QDir(to).filePath(info.fileName());
        // QFile::copy refuses to overwrite, so the target must not hold the same files yet. The
        // first failure ends the copy and leaves what was already copied.
        if (info.isDir() ? !copyTree(info.filePath(), target)
                         : !QFile::copy(info.filePath(), target))
            return false;
    }
    return true;
}

QStringList digests(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        out.append(QDir(root).relativeFilePath(path) + QLatin1Char(' ') +
                   QString::fromLatin1(
                       QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex()));
    }
    // The iterator promises no order, so sorting is what makes two lists comparable.
    out.sort();
    return out;
}

} // namespace ToolFixture
