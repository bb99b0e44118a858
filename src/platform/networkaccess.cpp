/*
 * Hands out one network manager per thread and gives the replies made with it a common way to be
 * dropped or explained.
 */
#include "platform/networkaccess.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>

QNetworkAccessManager *NetworkAccess::manager()
{
    // The QPointer turns null when its manager is destroyed, so a later call makes a new one
    // instead of returning a dangling pointer.
    thread_local QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        QCoreApplication *app = QCoreApplication::instance();
        if (app && app->thread() == QThread::currentThread()) {
            manager = new QNetworkAccessManager(app);
        } else {
            manager = new QNetworkAccessManager;
            QObject::connect(QThread::currentThread(), &QThread::finished, manager,
                             &QObject::deleteLater, Qt::DirectConnection);
        }
    }
    return manager;
}

void NetworkAccess::abandon(QPointer<QNetworkReply> &reply, const QObject *receiver)
{
    if (!reply)
        return;
    QNetworkReply *dropped = reply;
    reply = nullptr;
    // Must come before abort(), which emits finished() at once: the receiver would otherwise take
    // the cancellation for a time-out.
    dropped->disconnect(receiver);
    dropped->abort();
    dropped->deleteLater();
}

bool NetworkAccess::timedOut(const QNetworkReply *reply)
{
    return reply && reply->error() == QNetworkReply::OperationCanceledError;
}

QString NetworkAccess::failureText(const QNetworkReply *reply)
{
    if (!reply)
        return QStringLiteral("no reply");
    return timedOut(reply) ? QStringLiteral("timed out") : reply->errorString();
}
