#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkReply;

// One POST of a batch of hit lines to the collector. Every started upload ends exactly
// once with finished(), on the thread that started it and never from inside start();
// it is accepted when the collector answered with a 2xx status. Deleting an upload that
// runs drops its request without a signal. No cookies go out or are kept.
class HitUpload : public QObject
{
    Q_OBJECT
public:
    // A transfer that makes no progress for this long fails.
    static constexpr int TIMEOUT_MS = 30000;

    HitUpload(const QUrl &endpoint, const QByteArray &body, QObject *parent = nullptr);
    ~HitUpload() override;

    void start();

    bool isAccepted() const { return _accepted; }
    int httpStatus() const { return _httpStatus; }
    // Why the upload was not accepted; empty when it was.
    QString errorString() const { return _errorString; }

signals:
    void finished();

private:
    void onFinished();

    QUrl _endpoint;
    QByteArray _body;
    QPointer<QNetworkReply> _reply;
    bool _accepted = false;
    int _httpStatus = 0;
    QString _errorString;
};
