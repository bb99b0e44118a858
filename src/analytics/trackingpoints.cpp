/*
 * Turns moments in the application into category, action and target texts and hands them to
 * AnalyticsTracker. The functions for single points all go through track(), while trackNamed()
 * maps a text name to one of three of them. connectShell() stores the start-up step and
 * trackNamed() as callbacks, so the shell can use them through AppServices.
 */
#include "analytics/trackingpoints.h"

#include "analytics/analyticstracker.h"
#include "analytics/logging.h"
#include "core/appservices.h"

#include <QRegularExpression>

namespace TrackingPoints {

namespace {
void track(const QString &category, const QString &action, const QString &target)
{
    AnalyticsTracker::trackEvent(category, action, target);
}
} // namespace

void appOpened()
{
    track(QStringLiteral("interaction"), QStringLiteral("app-open"),
          QStringLiteral("landing-screen"));
}

void appReopened()
{
    track(QStringLiteral("interaction"), QStringLiteral("app-open"), QStringLiteral("reopen"));
}

void catalogueViewed()
{
    const QString name = QStringLiteral("view-catalog");
    track(name, name, name);
}

void playgroundViewed(const QString &designId)
{
    const QString name = QStringLiteral("view-playground");
    track(name, name, designId + QStringLiteral("-view"));
}

void playgroundShared(const QString &designId)
{
    const QString name = QStringLiteral("share-playground");
    track(name, name, designId + QStringLiteral("-share"));
}

QString contactLabel(const QString &label)
{
    // Labels may carry markup for the contact page ("<b>Sales</b> office"); the report
    // names the words only.
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    // Matches a single character, so two spaces in a row become two dashes.
    static const QRegularExpression space(QStringLiteral("\\s"));
    QString words = label;
    // A tag leaves nothing in its place: "Sales<br>Office" ends as "salesoffice", while "Sales
    // <b>Office</b>" keeps its space and ends as "sales-office".
    words.remove(tag);
    words.replace(space, QStringLiteral("-"));
    return words.toLower();
}

void contactLinkTapped(const QString &label)
{
    const QString name = QStringLiteral("contact-cta");
    track(name, name, contactLabel(label) + QStringLiteral("-click"));
}

void videoLaunched(const QString &designId)
{
    const QString name = QStringLiteral("view-video");
    track(name, name, designId + QStringLiteral("-video"));
}

void documentOpened(const QString &designId, const QString &mediaType)
{
    const QString type = mediaType.toLower();
    // The media type goes into both names: "PDF" with the id "d1" gives "view-pdf" and the target
    // "d1-pdf".
    const QString name = QStringLiteral("view-") + type;
    track(name, name, designId + QLatin1Char('-') + type);
}

bool trackNamed(const QString &point)
{
    if (point == QLatin1String("app_open"))
        appOpened();
    else if (point == QLatin1String("app_reenter"))
        appReopened();
    else if (point == QLatin1String("view_catalog"))
        catalogueViewed();
    else {
        qCWarning(lcAnalytics) << "unknown tracking point:" << point;
        return false;
    }
    return true;
}

void connectShell(AppServices &services)
{
    // The callbacks capture nothing, so they do not depend on how long the services reference
    // lives.
    services.initAnalytics = [] {
        AnalyticsTracker::init();
        AnalyticsTracker::forceDispatchHits();
    };
    // The result is dropped here, so an unknown name shows up as the logged warning alone.
    services.track = [](const QString &point) { trackNamed(point); };
}

} // namespace TrackingPoints
