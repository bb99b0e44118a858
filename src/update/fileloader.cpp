#include "update/fileloader.h"

#include "platform/networkaccess.h"
#include "update/filesync.h"
#include "update/logging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

namespace {

int g_defaultTimeoutMs = 30000;
constexpr qint64 kChunk = 256 * 1024;

// Resumable partial files in use: one writer each. Released by the worker that moves a
// finished file, so the set is shared across threads.
QMutex g_claimsMutex;
QSet<QString> g_claims;

bool claim(const QString &partial)
{
    QMutexLocker lock(&g_claimsMutex);
    if (g_claims.contains(partial))
        return false;
    g_claims.insert(partial);
    return true;
}

void release(const QString &partial)
{
    QMutexLocker lock(&g_claimsMutex);
    g_claims.remove(partial);
}

// An ETag that may guard a Range request: strong, quoted.
bool isStrong(const QByteArray &etag)
{
    return etag.size() >= 2 && etag.startsWith('"') && etag.endsWith('"');
}

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(1024).trimmed();
}

QString checkedPath(const QString &destination)
{
    const QFileInfo info(destination);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".checked");
}

} // namespace

// What the worker reports after checking and moving a finished body.
struct FileLoader::Finalized
{
    Error error = Error::None;
    QString text;
    QString kept; // with keepTemporary: where the checked file now is
};

FileLoader::FileLoader(QObject *parent) : QObject(parent)
{}

FileLoader::~FileLoader()
{
    abort();
}

void FileLoader::setDefaultTimeout(int ms)
{
    g_defaultTimeoutMs = ms;
}

int FileLoader::defaultTimeout()
{
    return g_defaultTimeoutMs;
}

QString FileLoader::partialPath(const QString &destination)
{
    const QFileInfo info(destination);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part");
}

QString FileLoader::partialETagPath(const QString &destination)
{
    return partialPath(destination) + QStringLiteral(".etag");
}

void FileLoader::discardPartial(const QString &destination)
{
    QFile::remove(partialPath(destination));
    QFile::remove(partialETagPath(destination));
}

void FileLoader::saveTo(const QNetworkRequest &request, const QString &destination)
{
    saveTo(request, destination, Options());
}

void FileLoader::saveTo(const QNetworkRequest &request, const QString &destination,
                        const Options &options)
{
    abort();
    _request = request;
    _destination = destination;
    _options = options;
    _running = true;
    _restarted = false;
    _error = Error::None;
    _errorString.clear();
    _httpStatus = 0;
    _notModified = false;
    _etag.clear();
    _lastModified = QDateTime();
    _received = 0;
    _resumedFrom = 0;
    _keptTemporary.clear();

    if (destination.isEmpty() || !request.url().isValid()) {
        fail(Error::Refused, QStringLiteral("nothing to download to"));
        return;
    }
    const QFileInfo target(destination);
    const QString partial = partialPath(destination);
    qint64 offset = 0;
    if (claim(partial)) {
        _claimed = true;
        _temporary = partial;
        const QFileInfo kept(partial);
        if (kept.exists()) {
            const QByteArray tag = readSmallFile(partialETagPath(destination));
            const bool fits = options.expectedSize < 0 || kept.size() < options.expectedSize;
            if (kept.isFile() && kept.size() > 0 && isStrong(tag) && fits) {
                offset = kept.size();
                _etag = tag;
            } else {
                discardPartial(destination);
            }
        }
    } else {
        // Another download writes this destination's partial file: this one gets a
        // private temporary file and cannot be resumed.
        _claimed = false;
        _temporary = target.path() + QStringLiteral("/.") + target.fileName() +
                     QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                   QLatin1Char('0'));
    }
    begin(offset);
}

void FileLoader::begin(qint64 offset)
{
    const quint64 generation = ++_generation;
    Q_UNUSED(generation);
    _resumedFrom = offset;
    _received = 0;
    _headersSeen = false;
    _expectedBody = -1;

    QNetworkRequest sent = _request;
    if (sent.transferTimeout() == 0)
        sent.setTransferTimeout(g_defaultTimeoutMs);
    // The bytes on the wire are the file's: no transparent decompression, so lengths,
    // ranges and digests all speak of the same bytes.
    sent.setRawHeader("Accept-Encoding", "identity");
    if (offset > 0) {
        sent.setRawHeader("Range", "bytes=" + QByteArray::number(offset) + '-');
        sent.setRawHeader("If-Range", _etag);
    }
    if (!_options.ifNoneMatch.isEmpty())
        sent.setRawHeader("If-None-Match", _options.ifNoneMatch);
    _reply = NetworkAccess::manager()->get(sent);
    _reply->setReadBufferSize(4 * kChunk);
    connect(_reply, &QNetworkReply::readyRead, this, &FileLoader::onReadyRead);
    connect(_reply, &QNetworkReply::finished, this, &FileLoader::onFinished);
}

bool FileLoader::acceptHeaders()
{
    if (_headersSeen)
        return true;
    QNetworkReply *reply = _reply;
    if (!reply)
        return false;
    _headersSeen = true;
    _httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (_httpStatus != 200 && _httpStatus != 206)
        return true; // an error page or a 304: nothing of it is written

    if (_httpStatus == 206) {
        // "bytes START-END/TOTAL": the rest must start where the kept part ends.
        static const QRegularExpression range(QStringLiteral("^bytes (\\d+)-(\\d+)/(\\d+|\\*)$"));
        const auto match = range.match(QString::fromLatin1(reply->rawHeader("Content-Range")));
        if (_resumedFrom == 0 || !match.hasMatch() ||
            match.captured(1).toLongLong() != _resumedFrom) {
            fail(Error::Network, QStringLiteral("the server sent a range that was not asked for"));
            return false;
        }
    } else {
        // A kept part is dropped when the whole file follows: it changed since the part
        // was written, or the server ignores ranges.
        _resumedFrom = 0;
    }
    // The folder and the file are made only once there is a body to write, so a request
    // that fails leaves storage as it was.
    const QString folder = QFileInfo(_temporary).path();
    if (!QDir().mkpath(folder)) {
        fail(Error::Write, QStringLiteral("cannot create the folder %1").arg(folder));
        return false;
    }
    _file.setFileName(_temporary);
    const QIODevice::OpenMode mode =
        _resumedFrom > 0 ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly;
    if (!_file.open(mode)) {
        fail(Error::Write, _file.errorString());
        return false;
    }
    // The ETag of a kept part is written only when the part is kept (a transfer that
    // breaks off); one from an earlier version goes now.
    if (_claimed && _resumedFrom == 0 && !_etag.isEmpty())
        QFile::remove(partialETagPath(_destination));
    _etag = reply->rawHeader("ETag");
    _lastModified = reply->header(QNetworkRequest::LastModifiedHeader).toDateTime();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    _expectedBody = length.isValid() ? length.toLongLong() : -1;
    return true;
}

void FileLoader::onReadyRead()
{
    if (!_reply || sender() != _reply)
        return;
    writeAvailable();
}

bool FileLoader::writeAvailable()
{
    QNetworkReply *reply = _reply;
    if (!reply || !acceptHeaders() || !_reply)
        return false;
    if (_httpStatus != 200 && _httpStatus != 206) {
        reply->readAll();
        return true;
    }
    bool wrote = false;
    while (reply->bytesAvailable() > 0) {
        const QByteArray chunk = reply->read(kChunk);
        if (_file.write(chunk) != chunk.size()) {
            fail(Error::Write, _file.errorString());
            return false;
        }
        _received += chunk.size();
        wrote = true;
    }
    if (wrote) {
        const qint64 total =
            _expectedBody >= 0 ? _resumedFrom + _expectedBody : _options.expectedSize;
        emit progressed(fileSize(), total);
    }
    return true;
}

void FileLoader::onFinished()
{
    QNetworkReply *reply = _reply;
    if (!reply || sender() != reply)
        return;
    if (!writeAvailable())
        return; // failed while writing
    _reply = nullptr;
    reply->deleteLater();

    if (_httpStatus == 304) {
        _file.close();
        _notModified = true;
        // The copy in place is current, so whatever was kept of another version is not.
        releaseTemporary(false);
        finishLater();
        return;
    }
    const bool resumable = _claimed && isStrong(_etag) && fileSize() > 0;
    if (reply->error() != QNetworkReply::NoError) {
        if (_httpStatus == 416 && _resumedFrom > 0 && !_restarted) {
            // The kept part is not a prefix of the file any more: once more from zero.
            _restarted = true;
            _file.close();
            discardPartial(_destination);
            _etag.clear();
            begin(0);
            return;
        }
        const Error kind = NetworkAccess::timedOut(reply) ? Error::TimedOut
                           : _httpStatus >= 400           ? Error::HttpStatus
                                                          : Error::Network;
        // A file the server no longer has is not worth keeping half of.
        const bool gone = _httpStatus == 404 || _httpStatus == 410;
        fail(kind, NetworkAccess::failureText(reply), resumable && !gone);
        return;
    }
    if (_httpStatus != 200 && _httpStatus != 206) {
        fail(Error::HttpStatus, QStringLiteral("unexpected status %1").arg(_httpStatus));
        return;
    }
    if (!_file.flush()) {
        fail(Error::Write, _file.errorString());
        return;
    }
    if (_expectedBody >= 0 && _received != _expectedBody) {
        fail(
            Error::Network,
            QStringLiteral("the body ended after %1 of %2 bytes").arg(_received).arg(_expectedBody),
            resumable);
        return;
    }
    if (!_options.allowEmpty && fileSize() == 0) {
        fail(Error::EmptyBody, QStringLiteral("the server sent an empty file"));
        return;
    }
    if (_options.expectedSize >= 0 && fileSize() != _options.expectedSize) {
        fail(Error::SizeMismatch, QStringLiteral("%1 bytes arrived, %2 were listed")
                                      .arg(fileSize())
                                      .arg(_options.expectedSize));
        return;
    }
    _file.close();
    finalize();
    emit transferred();
}

void FileLoader::finalize()
{
    const quint64 generation = _generation;
    const QString temporary = _temporary;
    const QString destination = _destination;
    const QString checked = checkedPath(_destination);
    const QByteArray sha256 = _options.expectedSha256.toLower();
    const QDateTime modified = _lastModified;
    const bool keep = _options.keepTemporary;
    const bool durable = _options.durable;
    const bool claimed = _claimed;
    // Only a resumed part has its ETag beside it.
    const bool tagged = claimed && _resumedFrom > 0;
    const QString etagFile = partialETagPath(_destination);
    // The file and its claim now belong to the worker, which releases the claim once
    // the file has moved.
    _claimed = false;
    _temporary.clear();

    // Reading the file back for its digest, syncing and renaming run off the UI thread.
    QtConcurrent::run([=] {
        Finalized out;
        const auto failWith = [&](Error error, const QString &text) {
            QFile::remove(temporary);
            if (tagged)
                QFile::remove(etagFile);
            out.error = error;
            out.text = text;
        };
        if (!sha256.isEmpty()) {
            QFile file(temporary);
            QCryptographicHash hash(QCryptographicHash::Sha256);
            if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
                failWith(Error::Write, file.errorString());
            } else if (hash.result().toHex() != sha256) {
                failWith(Error::ChecksumMismatch,
                         QStringLiteral("the file does not have the listed SHA-256"));
            }
        }
        if (out.error == Error::None) {
            if (modified.isValid())
                FileSync::setModified(temporary, modified);
            QString error;
            const QString target = keep ? checked : destination;
            if ((durable && !FileSync::syncFile(temporary, &error)) ||
                !FileSync::renameOver(temporary, target, &error)) {
                failWith(Error::Write, error);
            } else {
                if (tagged)
                    QFile::remove(etagFile);
                if (keep)
                    out.kept = checked;
            }
        }
        if (claimed)
            release(temporary);
        return out;
    }).then(this, [this, generation](const Finalized &out) {
        if (generation != _generation)
            return; // abandoned meanwhile
        _running = false;
        _error = out.error;
        _errorString = out.text;
        _keptTemporary = out.kept;
        if (_error != Error::None)
            qCDebug(lcUpdate) << "download failed:" << url().toString() << _errorString;
        emit finished();
    });
}

void FileLoader::fail(Error error, const QString &text, bool keepPartial)
{
    NetworkAccess::abandon(_reply, this);
    _file.close();
    releaseTemporary(keepPartial);
    _error = error;
    _errorString = text;
    qCDebug(lcUpdate) << "download failed:" << url().toString() << text;
    finishLater();
}

void FileLoader::releaseTemporary(bool keep)
{
    if (_temporary.isEmpty())
        return;
    if (!keep) {
        QFile::remove(_temporary);
        if (_claimed)
            QFile::remove(partialETagPath(_destination));
    } else if (_claimed) {
        // What guards the kept part when the next attempt asks for the rest.
        QFile tag(partialETagPath(_destination));
        if (!tag.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            tag.write(_etag) != _etag.size())
            QFile::remove(_temporary);
    }
    if (_claimed)
        release(_temporary);
    _claimed = false;
    _temporary.clear();
}

void FileLoader::finishLater()
{
    const quint64 generation = ++_generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation != _generation || !_running)
                return;
            _running = false;
            emit finished();
        },
        Qt::QueuedConnection);
}

void FileLoader::abort()
{
    ++_generation;
    if (!_running)
        return;
    _running = false;
    NetworkAccess::abandon(_reply, this);
    _file.close();
    // A transfer cut short keeps what it has for the next attempt when it can resume.
    releaseTemporary(_claimed && isStrong(_etag) && fileSize() > 0);
}
