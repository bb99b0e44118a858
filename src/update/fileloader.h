#pragma once

#include "update/sha256stream.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>

class HttpTransfer;

// One HTTP download of a file, as a job: saveTo() starts it, and every started download
// ends with exactly one finished(), on the thread that started it and never from inside
// saveTo(); error() and errorString() then say whether and why it failed. A new saveTo()
// or abort() while a download runs drops that one without a signal for it.
//
// The body is streamed to a hidden temporary file beside the destination (path
// resolution and content listings skip hidden names), so memory does not grow with the
// size of the file, and hashed as it arrives. When the body is complete it is checked
// (length, expected size and SHA-256 when given, empty bodies when not allowed) and
// renamed over the destination: a reader sees the old file or the new one, never half
// of one, and a crash leaves at most a hidden temporary file. Files that must survive a
// power loss as well are synced before their rename, off the UI thread (durable); the
// others are renamed at once.
//
// The transfer is HttpTransfer's: kept-alive connections shared by the thread's
// downloads, the body handed to the file as it is read from the socket.
//
// A transfer that breaks off after the server gave a strong ETag keeps its temporary
// file and that ETag; the next saveTo() of the same destination asks only for the rest
// (Range, guarded by If-Range), and starts from zero when the server answers with the
// whole file because it changed in between. A transfer that makes no progress for
// defaultTimeout() ms fails as timed out.
class FileLoader : public QObject
{
    Q_OBJECT
public:
    enum class Error {
        None,
        Network,          // no connection, reset, or a body shorter than announced
        TimedOut,         // no progress within the time-out
        HttpStatus,       // the server answered with an error status
        Write,            // the file could not be written (disk full, no folder)
        SizeMismatch,     // the body is not of the expected size
        ChecksumMismatch, // the body does not have the expected SHA-256
        EmptyBody,        // an empty body where one is not allowed
        Refused,          // nothing to download to
    };

    struct Options
    {
        qint64 expectedSize = -1;  // -1: not checked
        QByteArray expectedSha256; // lower-case hex; empty: not checked
        QByteArray ifNoneMatch;    // ETag of the copy in place: a 304 leaves it alone
        bool allowEmpty = true;
        // Leave the checked temporary file for the caller to move or discard (temporaryPath())
        // instead of renaming it over the destination.
        bool keepTemporary = false;
        // Sync the data to the disk before the rename, so that even a power loss cannot
        // leave the new name without its data. A sync per file costs more than the
        // transfer of a small one, so only files that must survive that ask for it.
        bool durable = false;
    };

    explicit FileLoader(QObject *parent = nullptr);
    ~FileLoader() override;

    void saveTo(const QNetworkRequest &request, const QString &destination);
    void saveTo(const QNetworkRequest &request, const QString &destination, const Options &options);
    // The same, sent on the connection of after (a download from the same server still
    // under way) behind its request when that connection allows it, so the server has
    // this request at hand when it has answered that one.
    void saveTo(const QNetworkRequest &request, const QString &destination, const Options &options,
                const FileLoader *after);
    void abort();

    QUrl url() const { return _request.url(); }
    QNetworkRequest request() const { return _request; }
    QString destination() const { return _destination; }
    bool isLoading() const { return _running; }

    Error error() const { return _error; }
    QString errorString() const { return _errorString; }
    int httpStatus() const { return _httpStatus; }
    // The server answered 304 to If-None-Match: nothing was written.
    bool notModified() const { return _notModified; }
    QByteArray etag() const { return _etag; }
    // Body bytes this download received, and bytes kept from an earlier attempt.
    qint64 bytesReceived() const { return _received; }
    qint64 resumedFrom() const { return _resumedFrom; }
    // Size of the file written (or of the kept temporary file).
    qint64 fileSize() const { return _resumedFrom + _received; }

    // With keepTemporary: the checked file, which the caller now owns. Empty otherwise.
    QString temporaryPath() const { return _keptTemporary; }

    // Stall time-out for requests that set none of their own (default 30000 ms).
    static void setDefaultTimeout(int ms);
    static int defaultTimeout();

    // The hidden temporary file of a destination, and the file holding its ETag.
    static QString partialPath(const QString &destination);
    static QString partialETagPath(const QString &destination);
    // Removes a destination's kept temporary file and its ETag.
    static void discardPartial(const QString &destination);

signals:
    void finished();
    // The answer's status and headers have arrived (whatever the status).
    void headersReceived();
    // The whole body has arrived and is being checked and moved into place: the
    // connection is free for the next download while finished() is still to come.
    void transferred();
    void progressed(qint64 received, qint64 total);

private:
    // What the move of a finished body into place needs, and what it reports.
    struct Move
    {
        QString temporary;
        QString target;
        QByteArray sha256;         // expected, lower-case hex; empty: not checked
        QByteArray streamedSha256; // computed while the body arrived; empty: read it back
        QDateTime modified;
        bool durable = false;
        bool keep = false;
        bool claimed = false;
        bool tagged = false;
        QString etagFile;
    };
    struct Finalized;
    static Finalized moveIntoPlace(const Move &move);

    void begin(qint64 offset, const FileLoader *after = nullptr);
    void dropTransfer();
    void onHeaders();
    void acceptHeaders();
    void onBody(const char *data, qint64 size);
    void onFinished();
    void fail(Error error, const QString &text, bool keepPartial = false);
    void finishLater();
    void finalize();
    void releaseTemporary(bool keep);

    QNetworkRequest _request;
    QString _destination;
    Options _options;
    // Counts the handlers of the transfer under way on the stack.
    struct Nested
    {
        explicit Nested(int &depth) : _depth(depth) { ++_depth; }
        ~Nested() { --_depth; }
        int &_depth;
    };

    HttpTransfer *_transfer = nullptr;
    int _inTransfer = 0;
    QFile _file;
    bool _writing = false; // the body goes to _file
    bool _hashing = false; // _digest follows the whole file
    Sha256Stream _digest;
    QString _temporary;
    bool _claimed = false; // _temporary is the destination's resumable partial file
    bool _running = false;
    bool _headersSeen = false;
    bool _restarted = false;
    quint64 _generation = 0;

    Error _error = Error::None;
    QString _errorString;
    int _httpStatus = 0;
    bool _notModified = false;
    QByteArray _etag;
    QDateTime _lastModified;
    qint64 _expectedBody = -1; // Content-Length of this reply
    qint64 _received = 0;
    qint64 _resumedFrom = 0;
    QString _keptTemporary;
};
