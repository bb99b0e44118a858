#pragma once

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
// names at least one entry below it, and has no empty or hidden segment (so no "." or
// ".."), no backslash and no NUL.
bool staysInRoot(const QString &relativePath);

// True for a name that can stand for one folder or file below the content root: not
// empty, not hidden (temporary files of downloads are), no separator, no NUL.
bool isPlainName(const QString &name);

} // namespace ContentPath
