#include "update/databasedownload.h"

#include "content/contentschema.h"
#include "content/database.h"
#include "content/databasecheck.h"
#include "content/databaseconnection.h"
#include "update/fileloader.h"
#include "update/filesync.h"
#include "update/logging.h"

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Identifies the file now at path, so that an ETag recorded for it is not taken for a
// file that replaced it later (a packaged copy written over it has another identity).
QByteArray fileIdentity(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // The birth time tells a new file apart from an old one whose inode number it reuses.
    const QDateTime born = QFileInfo(path).birthTime();
    return QByteArray::number(qulonglong(st.st_dev)) + ':' +
           QByteArray::number(qulonglong(st.st_ino)) + ':' +
           QByteArray::number(born.isValid() ? born.toMSecsSinceEpoch() : 0);
#else
    Q_UNUSED(path);
    return {};
#endif
}

void removeSideFiles(const QString &path)
{
    // Left beside the new file, a journal of the old one would be rolled into it.
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

void recordETag(const QString &path, const QByteArray &etag)
{
    const QString file = DatabaseDownload::etagPath(path);
    const QByteArray identity = fileIdentity(path);
    if (etag.isEmpty() || identity.isEmpty()) {
        QFile::remove(file);
        return;
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(identity + '\n' + etag + '\n') < 0 ||
        !out.commit())
        qCWarning(lcUpdate) << "cannot record the database ETag in" << file;
}

// Moves the checked file over the database while the connection has released it (on
// the database's worker thread); an empty text on success.
QString moveIntoPlace(const QString &checked, const QString &path, const QByteArray &etag)
{
    removeSideFiles(path);
    QString error;
    if (!FileSync::renameOver(checked, path, &error)) {
        QFile::remove(checked);
        return error;
    }
    FileSync::syncDirectory(QFileInfo(path).path());
    recordETag(path, etag);
    return {};
}

} // namespace

DatabaseDownload::DatabaseDownload(QObject *parent) : QObject(parent)
{}

DatabaseDownload::~DatabaseDownload()
{
    abort();
}

QString DatabaseDownload::etagPath(const QString &databasePath)
{
    const QFileInfo info(databasePath);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".etag");
}

QByteArray DatabaseDownload::installedETag(const QString &databasePath)
{
    QFile file(etagPath(databasePath));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.read(4096).split('\n');
    const QByteArray identity = fileIdentity(databasePath);
    if (lines.size() < 2 || identity.isEmpty() || lines.at(0) != identity)
        return {};
    return lines.at(1).trimmed();
}

qint64 DatabaseDownload::bytesReceived() const
{
    return _loader ? _loader->fileSize() : 0;
}

void DatabaseDownload::start(const QUrl &url, const QString &databaseName, qint64 expectedSize,
                             const QByteArray &expectedSha256)
{
    abort();
    ++_generation;
    _url = url;
    _name = databaseName;
    _path = Database::storedPath(databaseName);
    _started = true;
    _swapping = false;
    _outcome = Outcome::Running;
    _errorString.clear();
    if (!_loader) {
        _loader = new FileLoader(this);
        connect(_loader, &FileLoader::finished, this, &DatabaseDownload::onLoaded);
        connect(_loader, &FileLoader::progressed, this, &DatabaseDownload::progressed);
    }
    FileLoader::Options options;
    options.expectedSize = expectedSize;
    options.expectedSha256 = expectedSha256;
    options.ifNoneMatch = installedETag(_path);
    options.allowEmpty = false;
    options.keepTemporary = true;
    options.durable = true;
    _loader->saveTo(QNetworkRequest(url), _path, options);
}

void DatabaseDownload::abort()
{
    if (_swapping)
        return; // the swap finishes on its own and reopens the connection
    ++_generation;
    if (_loader)
        _loader->abort();
    _started = false;
}

void DatabaseDownload::onLoaded()
{
    if (_loader->notModified()) {
        done(Outcome::NotModified);
        return;
    }
    if (_loader->error() != FileLoader::Error::None) {
        // A server out of reach is an everyday case, not worth a warning.
        fail(_loader->errorString(), false);
        return;
    }
    const QString checked = _loader->temporaryPath();
    const QByteArray etag = _loader->etag();
    const quint64 generation = _generation;
    QtConcurrent::run([checked] {
        return DatabaseCheck::checkFile(checked);
    }).then(this, [this, generation, checked, etag](const QString &problem) {
        if (generation != _generation) {
            QFile::remove(checked);
            return;
        }
        if (!problem.isEmpty()) {
            QFile::remove(checked);
            fail(QStringLiteral("the downloaded database is not usable (%1)").arg(problem), true);
            return;
        }
        _swapping = true;
        const QPointer<DatabaseDownload> self(this);
        const QString path = _path;
        // The database runs the move between closing and reopening its connection, so no
        // statement sees the file change under it.
        Database::replaceFile(
            _name, [checked, path, etag] { return moveIntoPlace(checked, path, etag); },
            [self, generation](const QString &error) {
                if (!self || generation != self->_generation)
                    return;
                self->_swapping = false;
                if (error.isEmpty())
                    self->done(Outcome::Installed);
                else
                    self->fail(error, true);
            });
    });
}

void DatabaseDownload::fail(const QString &why, bool warn)
{
    _errorString = why;
    if (warn)
        qCWarning(lcUpdate).noquote() << "database not replaced:" << why;
    else
        qCInfo(lcUpdate).noquote() << "database not replaced:" << why;
    done(Outcome::Failed);
}

void DatabaseDownload::done(Outcome outcome)
{
    _outcome = outcome;
    _started = false;
    emit finished();
}
