#pragma once

#include <QByteArray>
#include <QString>

// Content paths ("/app/2014/" + folder + "/" + file) and the files they name in a
// content tree. Content paths come from the database and from server URLs, so they are
// checked before they become file-system paths.
namespace ContentPath {

// The content root, relative to the application and storage directories.
inline constexpr char ROOT[] = "app/2014/";

// A content path without its leading "/".
QString relative(const QString &contentPath);

// True when a relative path stays inside the content root: it begins with "app/2014/",
// names at least one entry below it, and has no empty, "." or ".." segment, no
// backslash and no NUL.
bool staysInRoot(const QString &relativePath);

// Writes data to path atomically (a temporary file beside it, then a rename), creating
// missing folders and replacing any file already there, so a reader sees the old file
// or the new one and never half of one. Safe on any thread.
bool writeFile(const QString &path, const QByteArray &data, QString *error = nullptr);

} // namespace ContentPath
