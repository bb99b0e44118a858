#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// A small HTTP file server on 127.0.0.1 for tests that need files to arrive in an
// order they choose: it serves GET requests from a folder, except that requests for a
// held path wait until the test releases it.
class HeldFileServer : public QTcpServer
{
    Q_OBJECT
public:
    explicit HeldFileServer(const QString &root, QObject *parent = nullptr);

    QString address() const;
    void hold(const QString &path);
    void release(const QString &path);
    int requestCount(const QString &path) const { return _requests.value(path); }

private:
    void onConnection();
    void onReadable(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QString &path);

    QString _root;
    QSet<QString> _held;
    QHash<QString, QList<QTcpSocket *>> _waiting;
    QHash<QString, int> _requests;
};
