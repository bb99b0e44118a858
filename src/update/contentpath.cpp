/*
 * Judges paths and names as text, without looking at the disk. staysInRoot() expects a path
 * without its leading "/", as relative() returns it.
 */
#include "update/contentpath.h"

namespace ContentPath {

QString relative(const QString &contentPath)
{
    return contentPath.startsWith(QLatin1Char('/')) ? contentPath.mid(1) : contentPath;
}

bool staysInRoot(const QString &relativePath)
{
    const QLatin1String root(ROOT);
    // ROOT ends in "/", so "app/2014x/a" fails; equal length means the root itself.
    if (!relativePath.startsWith(root) || relativePath.size() == root.size())
        return false;
    if (relativePath.contains(QLatin1Char('\\')) || relativePath.contains(QChar(u'\0')))
        return false;
    const QStringView below = QStringView(relativePath).mid(root.size());
    // Empty parts are kept by split(), so "app/2014/a//b" and a trailing "/" are both turned down.
    for (const QStringView segment : below.split(QLatin1Char('/'))) {
        // Hidden names are not content: downloads keep their temporary files under them.
        if (segment.isEmpty() || segment.startsWith(u'.'))
            return false;
    }
    return true;
}

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(u'\0'));
}

} // namespace ContentPath
