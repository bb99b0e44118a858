#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QUrl>

// One HTTP download of a whole body as raw bytes, which remembers the request it was
// made for so that its completion handler knows which file has arrived. Every started
// request ends with exactly one of loaded() or failed(), on the thread that started it;
// loadFile() while a request runs abandons that request without a signal for it.
// A transfer that makes no progress for timeout() ms fails.
class FileLoader : public QObject
{
    Q_OBJECT
public:
    explicit FileLoader(QObject *parent = nullptr);
    // Remembers the request and starts loading it.
    explicit FileLoader(const QNetworkRequest &request, QObject *parent = nullptr);
    ~FileLoader() override;

    void loadFile(const QNetworkRequest &request);
    // Drops the request under way, if any, without a signal.
    void abort();

    QUrl url() const { return _request.url(); }
    QNetworkRequest request() const { return _request; }
    bool isLoading() const { return _reply != nullptr; }
    QByteArray data() const { return _data; }
    int httpStatus() const { return _httpStatus; }
    QString errorString() const { return _errorString; }

    // Stall time-out for requests that set none of their own (default 30000 ms).
    static void setDefaultTimeout(int ms);
    static int defaultTimeout();

signals:
    void loaded(const QByteArray &data);
    void failed(const QString &error);

private:
    void onFinished();

    QNetworkRequest _request;
    QPointer<QNetworkReply> _reply;
    QByteArray _data;
    int _httpStatus = 0;
    QString _errorString;
};
