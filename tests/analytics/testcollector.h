#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QUrlQuery>

class QTcpSocket;

// A small collector on 127.0.0.1 for the tests: a plain HTTP/1.1 server that answers
// every request with the next status of answerWith() (200 once those are used up) and
// keeps what it was sent. Hits of requests it answered 2xx are accepted(); the rest are
// refused(). stop() closes the port and every connection, as a collector that is down;
// start() again with the same port brings it back.
class TestCollector : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QByteArray contentType;
        QByteArray body;
        int status = 0;
    };

    explicit TestCollector(QObject *parent = nullptr);
    ~TestCollector() override;

    bool start(quint16 port = 0);
    void stop();
    bool isListening() const { return _server.isListening(); }
    quint16 port() const { return _port; }
    QString endpoint() const;

    void answerWith(const QList<int> &statuses) { _statuses = statuses; }

    QList<Request> requests() const { return _requests; }
    QList<QUrlQuery> accepted() const { return _accepted; }
    QList<QUrlQuery> refused() const { return _refused; }
    // One field of every accepted hit, in order of arrival.
    QStringList acceptedField(const QString &name) const;
    void clear();

signals:
    void requestAnswered();

private:
    void onConnection();
    void onReadable(QTcpSocket *socket);

    QTcpServer _server;
    quint16 _port = 0;
    QList<int> _statuses;
    QList<Request> _requests;
    QList<QUrlQuery> _accepted;
    QList<QUrlQuery> _refused;
    QList<QTcpSocket *> _sockets;
    QHash<QTcpSocket *, QByteArray> _buffers;
};
