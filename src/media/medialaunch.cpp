/*
 * Tells remote addresses from local files, picks the viewer for a local file and copies a file
 * into a folder for handing over. copyForHandOver checks the source and its name before it writes
 * anything, then copies to a hidden part file and renames it, so a half-written file does not
 * appear under the final name.
 */
#include "media/medialaunch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace MediaLaunch {

QString tempFolder(Kind kind)
{
    return kind == Kind::Video ? QStringLiteral("video-temp") : QStringLiteral("pdf-temp");
}

bool isRemote(const QString &address)
{
    return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString viewerKind(const QString &nativePath, Kind kind)
{
    if (kind == Kind::Video)
        return QStringLiteral("video");
    // suffix() takes what follows the last dot, so plan.v2.PDF counts as pdf.
    const QString suffix = QFileInfo(nativePath).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        return QStringLiteral("pdf");
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ||
        suffix == QLatin1String("png"))
        return QStringLiteral("image");
    return {};
}

QString copyForHandOver(const QString &nativePath, Kind kind, const QString &documentsDir,
                        QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return QString();
    };
    const QFileInfo source(nativePath);
    if (!source.exists())
        return fail(QStringLiteral("No file found: %1").arg(nativePath));
    if (source.isDir())
        return fail(QStringLiteral("%1 is a folder").arg(nativePath));
    // The name comes from the native path, so it carries no percent-encoding; it must name
    // one plain file inside the folder.
    const QString name = source.fileName();
    // Refusing a leading dot also keeps a source from landing on the hidden part name of another
    // copy.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return fail(QStringLiteral("unusable file name: %1").arg(name));
    if (documentsDir.isEmpty())
        return fail(QStringLiteral("no documents folder"));

    const QDir folder(QDir(documentsDir).filePath(tempFolder(kind)));
    if (!folder.exists() && !QDir().mkpath(folder.path()))
        return fail(QStringLiteral("cannot make %1").arg(folder.path()));
    const QString target = folder.filePath(name);
    // The target's parent must be the folder itself; both sides are made absolute so that a
    // relative documentsDir can be compared too.
    if (QFileInfo(target).absolutePath() != QFileInfo(folder.path()).absoluteFilePath())
        return fail(QStringLiteral("unusable file name: %1").arg(name));

    const QString part = folder.filePath(QStringLiteral(".") + name + QStringLiteral(".part"));
    // QFile::copy does not overwrite, so a part left by an interrupted run would block this one.
    QFile::remove(part);
    if (!QFile::copy(source.absoluteFilePath(), part))
        return fail(QStringLiteral("cannot copy %1").arg(nativePath));
    if (QFileInfo(target).isDir()) {
        QFile::remove(part);
        return fail(QStringLiteral("%1 is a folder").arg(target));
    }
    // QFile::rename does not overwrite either; the old copy goes only now, when the new one is
    // fully copied.
    QFile::remove(target);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        return fail(QStringLiteral("cannot write %1").arg(target));
    }
    return QDir::toNativeSeparators(target);
}

} // namespace MediaLaunch
