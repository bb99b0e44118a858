#include "update/fileloader.h"

#include "update/filesync.h"
#include "update/httptransfer.h"
#include "update/logging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <vector>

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

// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT"); invalid when the text is not one.
// Read by hand: every download has one, and a locale's parser also consults the time
// zone each time.
QDateTime httpDate(const QByteArray &text)
{
    static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const QByteArray value = text.trimmed();
    const int comma = value.indexOf(',');
    // "06 Nov 1994 08:49:37 GMT"
    const QList<QByteArray> parts = value.mid(comma + 1).trimmed().split(' ');
    if (comma < 0 || parts.size() != 5 || parts.at(4) != "GMT" || parts.at(1).size() != 3)
        return {};
    const int month = int(QByteArrayView(months).indexOf(parts.at(1)));
    const QList<QByteArray> clock = parts.at(3).split(':');
    bool ok[5] = {};
    const int day = parts.at(0).toInt(&ok[0]);
    const int year = parts.at(2).toInt(&ok[1]);
    const int hour = clock.value(0).toInt(&ok[2]);
    const int minute = clock.value(1).toInt(&ok[3]);
    const int second = clock.value(2).toInt(&ok[4]);
    if (month < 0 || month % 3 != 0 || clock.size() != 3 ||
        !std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }))
        return {};
    const QDate date(year, month / 3 + 1, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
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
    saveTo(request, destination, options, nullptr);
}

void FileLoader::saveTo(const QNetworkRequest &request, const QString &destination,
                        const Options &options, const FileLoader *after)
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
    begin(offset, after);
}

void FileLoader::begin(qint64 offset, const FileLoader *after)
{
    ++_generation;
    _resumedFrom = offset;
    _received = 0;
    _headersSeen = false;
    _writing = false;
    _hashing = false;
    _expectedBody = -1;

    QNetworkRequest sent = _request;
    if (sent.transferTimeout() == 0)
        sent.setTransferTimeout(g_defaultTimeoutMs);
    // The bytes on the wire are the file's: no transfer compression, so lengths, ranges
    // and digests all speak of the same bytes.
    sent.setRawHeader("Accept-Encoding", "identity");
    if (offset > 0) {
        sent.setRawHeader("Range", "bytes=" + QByteArray::number(offset) + '-');
        sent.setRawHeader("If-Range", _etag);
    }
    if (!_options.ifNoneMatch.isEmpty())
        sent.setRawHeader("If-None-Match", _options.ifNoneMatch);
    if (!HttpTransfer::supports(sent.url())) {
        dropTransfer();
        fail(Error::Refused, QStringLiteral("not an address this loader can fetch"));
        return;
    }
    // One transfer object serves every download of this loader; only a new download
    // started from inside the transfer's own handlers gets a new one.
    if (_transfer && _inTransfer > 0) {
        _transfer->abort();
        _transfer->deleteLater();
        _transfer = nullptr;
    }
    if (!_transfer)
        _transfer = new HttpTransfer(this);
    HttpTransfer::Handlers handlers;
    handlers.headers = [this] {
        const Nested nested(_inTransfer);
        onHeaders();
    };
    handlers.body = [this](const char *data, qint64 size) { onBody(data, size); };
    handlers.finished = [this] {
        const Nested nested(_inTransfer);
        onFinished();
    };
    _transfer->start(sent, std::move(handlers),
                     after && after->_transfer && after->_transfer->isRunning() ? after->_transfer
                                                                                : nullptr);
}

void FileLoader::dropTransfer()
{
    if (_transfer)
        _transfer->abort();
}

void FileLoader::onHeaders()
{
    acceptHeaders();
    if (_running && _transfer && _transfer->isRunning())
        emit headersReceived();
}

void FileLoader::acceptHeaders()
{
    _headersSeen = true;
    _httpStatus = _transfer->status();
    if (_httpStatus != 200 && _httpStatus != 206)
        return; // an error page or a 304: nothing of it is written

    if (_httpStatus == 206) {
        // "bytes START-END/TOTAL": the rest must start where the kept part ends.
        static const QRegularExpression range(QStringLiteral("^bytes (\\d+)-(\\d+)/(\\d+|\\*)$"));
        const auto match = range.match(QString::fromLatin1(_transfer->header("content-range")));
        if (_resumedFrom == 0 || !match.hasMatch() ||
            match.captured(1).toLongLong() != _resumedFrom) {
            fail(Error::Network, QStringLiteral("the server sent a range that was not asked for"));
            return;
        }
    } else {
        // A kept part is dropped when the whole file follows: it changed since the part
        // was written, or the server ignores ranges.
        _resumedFrom = 0;
    }
    // The folder and the file are made only once there is a body to write, so a request
    // that fails leaves storage as it was. The folder usually exists already: it is
    // made when the file cannot be opened without it.
    _file.setFileName(_temporary);
    const QIODevice::OpenMode mode =
        (_resumedFrom > 0 ? QIODevice::WriteOnly | QIODevice::Append
                          : QIODevice::WriteOnly | QIODevice::Truncate) |
        QIODevice::Unbuffered;
    if (!_file.open(mode)) {
        const QString folder = QFileInfo(_temporary).path();
        if (QFileInfo(folder).isDir() || !QDir().mkpath(folder)) {
            fail(Error::Write, QFileInfo(folder).isDir()
                                   ? _file.errorString()
                                   : QStringLiteral("cannot create the folder %1").arg(folder));
            return;
        }
        if (!_file.open(mode)) {
            fail(Error::Write, _file.errorString());
            return;
        }
    }
    _writing = true;
    // A fresh body is hashed as it arrives; a resumed one is read back whole at the end.
    _hashing = _resumedFrom == 0 && !_options.expectedSha256.isEmpty();
    if (_hashing)
        _digest.reset();
    // The ETag of a kept part is written only when the part is kept (a transfer that
    // breaks off); one from an earlier version goes now.
    if (_claimed && _resumedFrom == 0 && !_etag.isEmpty())
        QFile::remove(partialETagPath(_destination));
    _etag = _transfer->header("etag");
    _lastModified = httpDate(_transfer->header("last-modified"));
    _expectedBody = _transfer->contentLength();
}

void FileLoader::onBody(const char *data, qint64 size)
{
    if (!_writing)
        return; // the body of an error page or of a 304
    if (_file.write(data, size) != size) {
        fail(Error::Write, _file.errorString());
        return;
    }
    if (_hashing)
        _digest.add(data, size);
    _received += size;
    const qint64 total = _expectedBody >= 0 ? _resumedFrom + _expectedBody : _options.expectedSize;
    emit progressed(fileSize(), total);
}

void FileLoader::onFinished()
{
    const HttpTransfer *transfer = _transfer;
    if (!transfer || !_running)
        return;

    const bool resumable = _claimed && isStrong(_etag) && fileSize() > 0;
    if (transfer->error() != HttpTransfer::Error::None) {
        const Error kind =
            transfer->error() == HttpTransfer::Error::TimedOut ? Error::TimedOut : Error::Network;
        fail(kind, transfer->errorString(), resumable);
        return;
    }
    if (_httpStatus == 304) {
        _file.close();
        _notModified = true;
        // The copy in place is current, so whatever was kept of another version is not.
        releaseTemporary(false);
        finishLater();
        return;
    }
    if (_httpStatus == 416 && _resumedFrom > 0 && !_restarted) {
        // The kept part is not a prefix of the file any more: once more from zero.
        _restarted = true;
        _file.close();
        discardPartial(_destination);
        _etag.clear();
        begin(0);
        return;
    }
    if (_httpStatus != 200 && _httpStatus != 206) {
        // A file the server no longer has is not worth keeping half of.
        const bool gone = _httpStatus == 404 || _httpStatus == 410;
        fail(Error::HttpStatus, QStringLiteral("the server answered %1").arg(_httpStatus),
             resumable && !gone);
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
    _writing = false;
    finalize();
}

FileLoader::Finalized FileLoader::moveIntoPlace(const Move &move)
{
    Finalized out;
    const auto failWith = [&](Error error, const QString &text) {
        QFile::remove(move.temporary);
        if (move.tagged)
            QFile::remove(move.etagFile);
        out.error = error;
        out.text = text;
    };
    if (!move.sha256.isEmpty()) {
        QByteArray digest = move.streamedSha256;
        if (digest.isEmpty()) {
            QFile file(move.temporary);
            Sha256Stream hash;
            std::vector<char> buffer(static_cast<size_t>(kChunk));
            qint64 n = 0;
            if (!file.open(QIODevice::ReadOnly)) {
                failWith(Error::Write, file.errorString());
            } else {
                while ((n = file.read(buffer.data(), kChunk)) > 0)
                    hash.add(buffer.data(), n);
                if (n < 0)
                    failWith(Error::Write, file.errorString());
                else
                    digest = hash.hexResult();
            }
        }
        if (out.error == Error::None && digest != move.sha256)
            failWith(Error::ChecksumMismatch,
                     QStringLiteral("the file does not have the listed SHA-256"));
    }
    if (out.error == Error::None) {
        if (move.modified.isValid())
            FileSync::setModified(move.temporary, move.modified);
        QString error;
        if ((move.durable && !FileSync::syncFile(move.temporary, &error)) ||
            !FileSync::renameOver(move.temporary, move.target, &error)) {
            failWith(Error::Write, error);
        } else {
            if (move.tagged)
                QFile::remove(move.etagFile);
            if (move.keep)
                out.kept = move.target;
        }
    }
    if (move.claimed)
        release(move.temporary);
    return out;
}

void FileLoader::finalize()
{
    Move move;
    move.temporary = _temporary;
    move.keep = _options.keepTemporary;
    move.target = move.keep ? checkedPath(_destination) : _destination;
    move.sha256 = _options.expectedSha256.toLower();
    move.streamedSha256 = _hashing ? _digest.hexResult() : QByteArray();
    move.modified = _lastModified;
    move.durable = _options.durable;
    move.claimed = _claimed;
    // Only a resumed part has its ETag beside it.
    move.tagged = _claimed && _resumedFrom > 0;
    move.etagFile = partialETagPath(_destination);
    _hashing = false;
    // The file and its claim now belong to the move, which releases the claim once the
    // file is in place.
    _claimed = false;
    _temporary.clear();
    emit transferred();

    const quint64 generation = _generation;
    const auto report = [this, generation](const Finalized &out) {
        if (generation != _generation)
            return; // abandoned meanwhile
        _running = false;
        _error = out.error;
        _errorString = out.text;
        _keptTemporary = out.kept;
        if (_error != Error::None)
            qCDebug(lcUpdate) << "download failed:" << url().toString() << _errorString;
        emit finished();
    };
    // A sync waits for the disk, and a resumed file is read back for its digest: those
    // run off the UI thread. Moving a file whose digest is known costs a rename.
    if (move.durable || (!move.sha256.isEmpty() && move.streamedSha256.isEmpty())) {
        QtConcurrent::run([move] { return moveIntoPlace(move); }).then(this, report);
        return;
    }
    report(moveIntoPlace(move));
}

void FileLoader::fail(Error error, const QString &text, bool keepPartial)
{
    dropTransfer();
    _file.close();
    _writing = false;
    _hashing = false;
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
    dropTransfer();
    _file.close();
    _writing = false;
    _hashing = false;
    // A transfer cut short keeps what it has for the next attempt when it can resume.
    releaseTemporary(_claimed && isStrong(_etag) && fileSize() > 0);
}
