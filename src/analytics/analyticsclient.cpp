#include "analytics/analyticsclient.h"

#include "analytics/hitupload.h"
#include "analytics/logging.h"
#include "analytics/measurementprotocol.h"
#include "platform/settings.h"

#include <QGuiApplication>
#include <QHostAddress>
#include <QNetworkInformation>
#include <QRegularExpression>

namespace {
bool isLoopback(const QUrl &url)
{
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}
} // namespace

AnalyticsClient::AnalyticsClient(Config config, QObject *parent)
    : QObject(parent), _config(std::move(config))
{
    _queue = new HitQueue(_config.queuePath, _config.limits, this);
    _timer = new OneShotTimer(this);
    connect(_timer, &OneShotTimer::timeout, this, &AnalyticsClient::sendNext);

    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                &AnalyticsClient::handleApplicationState);
    }
    watchNetwork();

    // Hits left by an earlier run wait like new ones.
    _queue->count([this](int waiting) {
        if (waiting > 0) {
            _waiting = true;
            plan(false);
        }
    });
}

AnalyticsClient::~AnalyticsClient()
{
    // A batch on its way stays in the queue and goes again next time.
    delete _upload;
}

bool AnalyticsClient::isSupported(const Settings &settings, QString *why)
{
    auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (!settings.isReportingOn())
        return refuse(QStringLiteral("reporting is switched off"));
    const QUrl endpoint(settings.analyticsEndpoint, QUrl::StrictMode);
    const QString scheme = endpoint.scheme().toLower();
    if (!endpoint.isValid() || endpoint.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return refuse(QStringLiteral("no usable collection endpoint"));
    return true;
}

bool AnalyticsClient::isValidTrackingId(const QString &id)
{
    static const QRegularExpression form(QStringLiteral("^UA-[0-9]+-[0-9]+$"));
    return form.match(id).hasMatch();
}

int AnalyticsClient::retryDelayMs(int failures)
{
    qint64 delay = FIRST_RETRY_MS;
    for (int i = 1; i < failures && delay < LAST_RETRY_MS; ++i)
        delay *= 2;
    return int(std::min<qint64>(delay, LAST_RETRY_MS));
}

void AnalyticsClient::watchNetwork()
{
    // A collector on this machine is reachable whatever the network does.
    if (isLoopback(_config.endpoint))
        return;
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    QNetworkInformation *info = QNetworkInformation::instance();
    auto follow = [this](QNetworkInformation::Reachability reachability) {
        setNetworkDown(reachability == QNetworkInformation::Reachability::Disconnected);
    };
    follow(info->reachability());
    connect(info, &QNetworkInformation::reachabilityChanged, this, follow);
}

void AnalyticsClient::sendEvent(const QString &category, const QString &action,
                                const QString &label)
{
    QByteArray hit = MeasurementProtocol::eventHit(_config.trackingId, _config.clientId, category,
                                                   action, label);
    if (hit.size() > MeasurementProtocol::MAX_HIT_BYTES) {
        // The collector would refuse it, and it would hold up every hit behind it.
        qCWarning(lcAnalytics) << "hit of" << hit.size()
                               << "bytes is too large, not sent:" << category;
        return;
    }
    _queue->append(std::move(hit), Clock::now());
    _waiting = true;
    _recordedSincePeek = true;
    plan(true);
}

void AnalyticsClient::dispatch()
{
    if (_networkDown) {
        qCInfo(lcAnalytics) << "network down: hits wait";
        return;
    }
    // A send under way goes on until the queue is empty.
    if (_busy)
        return;
    sendNext();
}

void AnalyticsClient::setNetworkDown(bool down)
{
    if (down == _networkDown)
        return;
    _networkDown = down;
    if (down) {
        _timer->stop();
        return;
    }
    // A network that has come back deserves a fresh try.
    _failures = 0;
    plan(true);
}

void AnalyticsClient::handleApplicationState(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive && _waiting)
        dispatch();
}

void AnalyticsClient::plan(bool soon)
{
    if (!_waiting || _busy || _networkDown)
        return;
    qint64 delay = PERIOD_MS;
    if (_failures > 0) {
        // Backing off: a planned retry stands, new hits do not bring it forward.
        if (_timer->isActive())
            return;
        delay = retryDelayMs(_failures);
    } else if (soon) {
        delay = SOON_MS;
    }
    const qint64 due = Clock::now() + delay;
    if (!_timer->isActive() || _timer->dueAt() > due)
        _timer->start(int(delay));
}

void AnalyticsClient::sendNext()
{
    _timer->stop();
    if (_busy || _networkDown)
        return;
    _busy = true;
    _recordedSincePeek = false;
    _queue->peek(MeasurementProtocol::MAX_HITS_PER_BATCH, MeasurementProtocol::MAX_BATCH_BYTES,
                 [this](const QList<QueuedHit> &hits) { sendBatch(hits); });
}

void AnalyticsClient::sendBatch(const QList<QueuedHit> &peeked)
{
    QList<QueuedHit> hits;
    for (const QueuedHit &hit : peeked) {
        if (hit.id > _acceptedThrough)
            hits.append(hit);
    }
    if (hits.isEmpty() && !peeked.isEmpty()) {
        // Only hits already delivered wait: sending them again at once would only repeat
        // them to the collector, as fast as it answers.
        _busy = false;
        if (_recordedSincePeek) {
            sendNext();
            return;
        }
        _waiting = false;
        return;
    }
    if (hits.isEmpty()) {
        _busy = false;
        // A hit recorded while the queue was being read may have come after the read:
        // read again.
        if (_recordedSincePeek) {
            sendNext();
            return;
        }
        _waiting = false;
        emit queueEmptied();
        return;
    }
    if (_networkDown) {
        _busy = false;
        return;
    }
    QList<QByteArray> lines;
    lines.reserve(hits.size());
    for (const QueuedHit &hit : hits)
        lines.append(hit.payload);
    _batchFirst = hits.first().id;
    _batchLast = hits.last().id;
    _batchSize = int(hits.size());
    _upload = new HitUpload(_config.endpoint, MeasurementProtocol::batchBody(lines), this);
    connect(_upload, &HitUpload::finished, this, &AnalyticsClient::onUploadFinished);
    _upload->start();
}

void AnalyticsClient::onUploadFinished()
{
    HitUpload *upload = _upload;
    _upload = nullptr;
    upload->deleteLater();
    _busy = false;

    if (upload->isAccepted()) {
        if (_failures > 0)
            qCInfo(lcAnalytics) << "collector reachable again after" << _failures << "failures";
        _failures = 0;
        _acceptedThrough = std::max(_acceptedThrough, _batchLast);
        // The queue runs requests in order: the next peek already sees these gone.
        _queue->remove(_batchFirst, _batchLast);
        emit batchAccepted(_batchSize);
        sendNext();
        return;
    }

    // An unreachable collector is the normal state of a tablet in the field: no warning.
    ++_failures;
    qCInfo(lcAnalytics).noquote() << "hits not sent:" << upload->errorString() << "- retrying in"
                                  << retryDelayMs(_failures) / 1000 << "s";
    emit batchFailed(upload->errorString());
    _timer->stop();
    plan(false);
}
