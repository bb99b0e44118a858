#include "update/contentpath.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace ContentPath {

QString relative(const QString &contentPath)
{
    return contentPath.startsWith(QLatin1Char('/')) ? contentPath.mid(1) : contentPath;
}

bool staysInRoot(const QString &relativePath)
{
    const QLatin1String root(ROOT);
    if (!relativePath.startsWith(root) || relativePath.size() == root.size())
        return false;
    if (relativePath.contains(QLatin1Char('\\')) || relativePath.contains(QChar(u'\0')))
        return false;
    const QStringView below = QStringView(relativePath).mid(root.size());
    for (const QStringView segment : below.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            return false;
    }
    return true;
}

bool writeFile(const QString &path, const QByteArray &data, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail(QStringLiteral("cannot create the folder of %1").arg(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (file.write(data) != data.size())
        return fail(file.errorString());
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace ContentPath
