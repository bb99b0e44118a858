#pragma once

#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QObject;

// The network manager of the calling thread, shared by every download and picture load
// made on it. A manager may only be used from the thread it lives in: the UI thread's
// lives as long as the application, another thread's goes when that thread finishes.
class NetworkAccess
{
public:
    static QNetworkAccessManager *manager();

    // Gives up a reply whose result is no longer wanted: the pointer is cleared first, so
    // the reply is no longer the current one; receiver hears nothing more from it, and it
    // is aborted and deleted on the next turn of the event loop. Nothing when null.
    static void abandon(QPointer<QNetworkReply> &reply, const QObject *receiver);

    // Why a finished reply failed, for logs and error texts. A reply whose transfer
    // time-out expired is reported by Qt as cancelled; replies given up through
    // abandon() are never heard of, so here a cancellation always means a time-out.
    static bool timedOut(const QNetworkReply *reply);
    static QString failureText(const QNetworkReply *reply);
};
