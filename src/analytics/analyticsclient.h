#pragma once

#include "analytics/hitqueue.h"
#include "platform/clock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class HitUpload;
struct Settings;

// The analytics extension: records event hits in a durable queue and sends them to the
// collection endpoint in batches of up to 20 lines.
//
// When it sends: on dispatch() (asked for, or when the application leaves the
// foreground), SOON_MS after a hit is recorded while the collector is reachable, and at
// least every PERIOD_MS while hits wait. After a failed send the next try waits
// FIRST_RETRY_MS, doubling with each further failure up to LAST_RETRY_MS; a success, or
// the network coming back, ends the back-off. Nothing is sent while the network is
// known to be down. One batch is in flight at a time and leaves the queue only once the
// collector has accepted it, so hits arrive in order, at least once.
//
// Timers follow the Clock, so tests can step through the schedule in virtual time.
class AnalyticsClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int SOON_MS = 5000;
    static constexpr int PERIOD_MS = 2 * 60 * 1000;
    static constexpr int FIRST_RETRY_MS = 30 * 1000;
    static constexpr int LAST_RETRY_MS = 30 * 60 * 1000;

    struct Config
    {
        QUrl endpoint;
        QString trackingId;
        QString clientId;
        QString queuePath;
        HitQueue::Limits limits;
    };

    explicit AnalyticsClient(Config config, QObject *parent = nullptr);
    ~AnalyticsClient() override;

    // Whether the extension can work with these settings; why not, otherwise.
    static bool isSupported(const Settings &settings, QString *why = nullptr);
    // "UA-" digits "-" digits.
    static bool isValidTrackingId(const QString &id);
    // The wait before the next try after this many failures in a row (from 1).
    static int retryDelayMs(int failures);

    Config config() const { return _config; }
    HitQueue *queue() const { return _queue; }

    // Records one event hit; returns at once.
    void sendEvent(const QString &category, const QString &action, const QString &label);
    // Sends what waits now, unless the network is known to be down.
    void dispatch();

    // What the platform says about the network; a down network holds every send.
    void setNetworkDown(bool down);
    bool isNetworkDown() const { return _networkDown; }
    // Leaving the foreground sends what waits.
    void handleApplicationState(Qt::ApplicationState state);

    bool isSending() const { return _busy; }
    int failures() const { return _failures; }
    // Clock time of the next planned send, or -1 when none is planned.
    qint64 nextSendAt() const { return _timer->isActive() ? _timer->dueAt() : -1; }

signals:
    void batchAccepted(int hits);
    void batchFailed(const QString &error);
    // A send round found the queue empty.
    void queueEmptied();

private:
    void watchNetwork();
    void plan(bool soon);
    void sendNext();
    void sendBatch(const QList<QueuedHit> &hits);
    void onUploadFinished();

    Config _config;
    HitQueue *_queue = nullptr;
    OneShotTimer *_timer = nullptr;
    QPointer<HitUpload> _upload;
    qint64 _batchFirst = 0;
    qint64 _batchLast = 0;
    int _batchSize = 0;
    // The newest hit the collector has accepted in this run. A batch the queue could
    // not let go of afterwards (a full disk) is not sent again until the next run.
    qint64 _acceptedThrough = 0;
    bool _busy = false;    // a batch is being read from the queue or is on its way
    bool _waiting = false; // hits may wait in the queue
    bool _recordedSincePeek = false;
    bool _networkDown = false;
    int _failures = 0;
};
