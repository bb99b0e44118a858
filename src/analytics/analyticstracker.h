#pragma once

#include <QString>

class AnalyticsClient;

// The application's one door to usage reporting (static). init() starts the analytics
// extension (AnalyticsClient) and creates the reporting tracker; trackEvent() turns a
// tracking call into an event hit:
//   event category = action + "-" + platform tag (the tag keeps its capitals),
//   event action   = target in lower case,
//   event label    = action in lower case;
// the category argument is not sent. A build without a platform tag reports "UNKNOWN".
//
// Reporting never disturbs the application: with reporting switched off, without a usable
// endpoint or tracking id, or before init(), every call is logged and otherwise does
// nothing. Calls come from the UI thread. The tracking points themselves are in
// TrackingPoints.
class AnalyticsTracker
{
public:
    // The encrypted store's key for the random client id made on first use.
    static inline const QString CLIENT_ID_KEY = QStringLiteral("analyticsClientId");
    static inline const QString UNKNOWN_PLATFORM = QStringLiteral("UNKNOWN");

    // Reads the settings; run once at start-up, followed by forceDispatchHits().
    static void init();
    static void forceDispatchHits();
    static void trackEvent(const QString &category, const QString &action, const QString &target);

    // Ends reporting: a batch on its way is dropped (it goes again next time) and the queue
    // writes what it holds. init() may run again afterwards.
    static void shutdown();

    static bool isReporting();
    static QString platformTag();
    // The extension while reporting, else nullptr.
    static AnalyticsClient *client();
    // The queue file in private storage.
    static QString queuePath();
};
