#pragma once

#include <QVariant>
#include <QVariantList>

// The answer to one statement. data holds the rows in the order the statement produced
// them (a QVariantList of QVariantMap: column name to value, integers as qint64, reals
// as double, text as QString, blobs as QByteArray, NULL as an invalid QVariant), or is
// invalid when the statement produced no rows: empty, not an empty list.
struct SQLResult
{
    QVariant data;
    qint64 rowsAffected = 0;    // rows changed by an INSERT, UPDATE or DELETE; 0 for reads
    qint64 lastInsertRowId = 0; // rowid of the last successful INSERT on the connection

    bool hasRows() const { return data.isValid(); }
    QVariantList rows() const { return data.toList(); }
};
