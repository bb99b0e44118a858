/*
 * Holds the one analytics client of the process behind static calls. init() checks the settings
 * and creates the client only when they allow reporting; until then, and after shutdown(), the
 * shared pointer is null and tracking or dispatching ends in a debug line. An event goes from
 * trackEvent() to the client, which queues it on disk and sends it later. The pointer and the
 * platform tag are plain globals without a lock.
 */
#include "analytics/analyticstracker.h"

#include "analytics/analyticsclient.h"
#include "analytics/logging.h"
#include "platform/securestore.h"
#include "platform/settings.h"

#include <QDir>
#include <QUuid>

namespace {
AnalyticsClient *g_client = nullptr;
QString g_platformTag;

// A random identifier made once per installation; it names the device's reports and
// nothing else. Without a store it lasts for this run only.
QString clientId()
{
    // A kept id is used only if it parses as a non-null UUID. Anything else, such as an empty
    // text, is replaced by a new id.
    SecureStore *store = SecureStore::instance();
    if (store) {
        const std::optional<QString> kept = store->text(AnalyticsTracker::CLIENT_ID_KEY);
        if (kept && !QUuid::fromString(*kept).isNull())
            return *kept;
    }
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (store)
        store->setText(AnalyticsTracker::CLIENT_ID_KEY, made);
    else
        qCInfo(lcAnalytics) << "no encrypted store: the client id lasts for this run";
    return made;
}
} // namespace

void AnalyticsTracker::init()
{
    if (g_client) {
        qCInfo(lcAnalytics) << "analytics already started";
        return;
    }
    const Settings &settings = Settings::current();
    // Set before the checks below, so platformTag() has an answer even when reporting does not
    // start.
    g_platformTag =
        settings.analyticsPlatform.isEmpty() ? UNKNOWN_PLATFORM : settings.analyticsPlatform;

    QString why;
    if (!AnalyticsClient::isSupported(settings, &why)) {
        qCInfo(lcAnalytics).noquote() << "analytics not started:" << why;
        return;
    }
    if (!AnalyticsClient::isValidTrackingId(settings.analyticsId)) {
        qCWarning(lcAnalytics) << "analytics not started: the tracking id is not of the form"
                               << "UA-digits-digits:" << settings.analyticsId;
        return;
    }

    AnalyticsClient::Config config;
    config.endpoint = QUrl(settings.analyticsEndpoint);
    config.trackingId = settings.analyticsId;
    // Asked for only after the checks have passed, so an installation that does not report never
    // makes or stores an id here.
    config.clientId = clientId();
    config.queuePath = queuePath();
    // The client has no parent: shutdown() must delete it.
    g_client = new AnalyticsClient(config);
}

void AnalyticsTracker::forceDispatchHits()
{
    if (!g_client) {
        qCDebug(lcAnalytics) << "not reporting: nothing to dispatch";
        return;
    }
    g_client->dispatch();
}

void AnalyticsTracker::trackEvent(const QString &category, const QString &action,
                                  const QString &target)
{
    if (!g_client) {
        qCDebug(lcAnalytics) << "not reporting:" << category << action << target;
        return;
    }
    // With the tag "Tablet", the action "Open" and the target "Map" become category "Open-Tablet",
    // action "map" and label "open".
    g_client->sendEvent(action + QLatin1Char('-') + g_platformTag, target.toLower(),
                        action.toLower());
}

void AnalyticsTracker::shutdown()
{
    // The client owns the queue, whose destructor waits for its thread, so this blocks until the
    // hits handed over have been dealt with. Clearing the pointer lets init() start again.
    delete g_client;
    g_client = nullptr;
}

bool AnalyticsTracker::isReporting()
{
    return g_client != nullptr;
}

QString AnalyticsTracker::platformTag()
{
    return g_platformTag;
}

AnalyticsClient *AnalyticsTracker::client()
{
    return g_client;
}

QString AnalyticsTracker::queuePath()
{
    return QDir(Settings::current().storageDir).filePath(QStringLiteral("analytics/hits.db"));
}
