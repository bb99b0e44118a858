#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

// One small JSON exchange with the content server, as a job: get() or postForm()
// starts it, and every started request ends with exactly one finished(), never from
// inside the start call. It fails when the request cannot be made, the server answers
// with an error status, the transfer makes no progress for the time-out, or the body is
// not a JSON object; errorString() then says which. A new start or abort() drops the
// request under way without a signal for it.
class JsonRequest : public QObject
{
    Q_OBJECT
public:
    explicit JsonRequest(QObject *parent = nullptr);
    ~JsonRequest() override;

    void get(const QUrl &url, int timeoutMs);
    // A form-encoded POST of one variable.
    void postForm(const QUrl &url, const QString &name, const QString &value, int timeoutMs);
    void abort();

    QUrl url() const { return _url; }
    bool isRunning() const { return _running; }
    bool hasFailed() const { return !_errorString.isEmpty(); }
    QString errorString() const { return _errorString; }
    int httpStatus() const { return _httpStatus; }
    QJsonObject object() const { return _object; }

    // Largest body accepted: a comparison reply for a very large catalogue stays well below.
    static constexpr qint64 MAX_BODY = 32 * 1024 * 1024;

signals:
    void finished();

private:
    void started(QNetworkReply *reply);
    void onFinished();

    QUrl _url;
    QPointer<QNetworkReply> _reply;
    bool _running = false;
    bool _tooLarge = false;
    QString _errorString;
    int _httpStatus = 0;
    QJsonObject _object;
};
