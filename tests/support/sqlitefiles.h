#pragma once

#include <QString>
#include <QVariantList>

// Hand-made SQLite files for tests, written and read with the SQLite C API or a private
// connection, never through the application's shared one. Failures are recorded as
// failures of the running test.
class SqliteFiles
{
public:
    // Replaces the file with a new database made by running the script.
    static void create(const QString &file, const QString &script);
    // Reads rows straight from a file; an empty list (and a warning) when the query fails.
    static QVariantList query(const QString &file, const QString &sql);

    // The text as an SQL string literal.
    static QString quoted(const QString &text);

    // The catalogue's tables: case_studies, media, components, colors and yml, empty.
    static QString catalogueTables();
    // The features table of the explore screen's band, empty.
    static QString featuresTable();
};
