#pragma once

#include <QString>
#include <QStringList>

// Helpers shared by the content tool's tests: running the built executable, and
// reading and editing sheets cell by cell the way a content author would.
namespace ToolFixture {

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

// Runs corvella-content with the arguments; a crash or a time-out gives code -1.
Run runTool(const QStringList &arguments, int timeoutMs = 300000);

// Cells of one sheet line: commas inside double quotes do not split, and the quotes
// are dropped.
QStringList splitCells(const QString &line);
// A line from cells, quoting the ones that hold a comma.
QString joinCells(const QStringList &cells);

QStringList readLines(const QString &file);
bool writeLines(const QString &file, const QStringList &lines);
// The 1-based line of the first data row whose cell in the column equals value; 0 if none.
int findRow(const QStringList &lines, int column, const QString &value);
int columnOf(const QStringList &lines, const QString &name);

bool copyTree(const QString &from, const QString &to);
// Every file below root with its SHA-1, by relative path.
QStringList digests(const QString &root);

} // namespace ToolFixture
