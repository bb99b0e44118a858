#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class FileLoader;

// Fetches the content database and puts it in place of the stored copy, as a job:
// start() begins it, and it ends with exactly one finished(), never from inside
// start(); outcome() then says whether a new database was installed, the server said
// the stored one is current (304 to the ETag it was installed with), or it failed.
//
// The stored database is only ever replaced whole and proven. The body goes to a
// temporary file beside it and must be non-empty, of the listed size and SHA-256 when
// they are given, pass "PRAGMA quick_check" and hold the catalogue's tables. Only then is
// it renamed over the old one, between the connection's close and its reopening
// (Database::replaceFile), and the folder synced. Anything else keeps the old database
// open. Once the swap has begun it runs to its end even if the job is abandoned, so the
// connection is always reopened.
class DatabaseDownload : public QObject
{
    Q_OBJECT
public:
    enum class Outcome { Running, Installed, NotModified, Failed };

    explicit DatabaseDownload(QObject *parent = nullptr);
    ~DatabaseDownload() override;

    // Fetches url as the stored database named databaseName ("orv-db.db").
    void start(const QUrl &url, const QString &databaseName, qint64 expectedSize = -1,
               const QByteArray &expectedSha256 = {});
    // Gives up a download that has not reached the swap, without finished().
    void abort();

    bool isRunning() const { return _outcome == Outcome::Running && _started; }
    Outcome outcome() const { return _outcome; }
    QString errorString() const { return _errorString; }
    QUrl url() const { return _url; }
    qint64 bytesReceived() const;

    // The ETag the stored database was installed with, or empty when the file in place
    // is not the one installed from the server (the packaged copy, a later copy).
    static QByteArray installedETag(const QString &databasePath);
    static QString etagPath(const QString &databasePath);

signals:
    void finished();
    void progressed(qint64 received, qint64 total);

private:
    void onLoaded();
    void fail(const QString &why, bool warn);
    void done(Outcome outcome);

    FileLoader *_loader = nullptr;
    QUrl _url;
    QString _name;
    QString _path;
    bool _started = false;
    bool _swapping = false;
    quint64 _generation = 0;
    Outcome _outcome = Outcome::Running;
    QString _errorString;
};
