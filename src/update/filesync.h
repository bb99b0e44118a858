#pragma once

#include <QDateTime>
#include <QString>

// Durable file moves for downloads: a file's data reaches the disk before it is renamed
// into place, and a rename is atomic, so after a crash or a power loss a reader finds
// either the old file or the complete new one. Safe on any thread.
namespace FileSync {

bool syncFile(const QString &path, QString *error = nullptr);
// Makes the entries of a folder (a rename into it) durable.
bool syncDirectory(const QString &path, QString *error = nullptr);
// Atomically replaces to with from (both in one folder).
bool renameOver(const QString &from, const QString &to, QString *error = nullptr);
// Sets the file's modification time, leaving its access time.
bool setModified(const QString &path, const QDateTime &time);

} // namespace FileSync
