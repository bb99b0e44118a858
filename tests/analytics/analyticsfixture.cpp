/*
 * Gives one test a collector, a sandbox and a clock moved by hand. The constructor sets the
 * endpoint and identity before start() creates the client, and the destructor shuts the tracker
 * down first, while collector, storage and settings still exist.
 */
#include "analyticsfixture.h"

#include "analytics/analyticsclient.h"
#include "analytics/analyticstracker.h"
#include "platform/clock.h"

#include <QDateTime>
#include <QTest>

AnalyticsFixture::AnalyticsFixture() : _savedSettings(Settings::current())
{
    Clock::setManual(QDateTime::currentMSecsSinceEpoch());
    _sandbox = std::make_unique<TestSandbox>(TestSandbox::Server::Closed);
    if (!_collector.start())
        qFatal("the test collector cannot listen");
    Settings &settings = Settings::current();
    settings.analyticsEndpoint = _collector.endpoint();
    settings.analyticsId = QStringLiteral("UA-4242-7");
    settings.analyticsPlatform = QStringLiteral("ANDROID");
    settings.analyticsReporting = QStringLiteral("on");
}

AnalyticsFixture::~AnalyticsFixture()
{
    AnalyticsTracker::shutdown();
    _collector.stop();
    _sandbox.reset();
    Settings::current() = _savedSettings;
    Clock::setAutomatic();
}

AnalyticsClient *AnalyticsFixture::start()
{
    AnalyticsTracker::init();
    return AnalyticsTracker::client();
}

AnalyticsClient *AnalyticsFixture::restart()
{
    AnalyticsTracker::shutdown();
    return start();
}

void AnalyticsFixture::advance(qint64 ms)
{
    // The first pass runs events already posted at the old time, the second those the step made
    // due.
    QCoreApplication::processEvents();
    Clock::advance(ms);
    QCoreApplication::processEvents();
}

int AnalyticsFixture::queued()
{
    AnalyticsClient *client = AnalyticsTracker::client();
    if (!client)
        return -1;
    client->queue()->waitForWrites();
    // -1 stands for no answer yet: count() reports through its callback, so the event loop runs
    // until rows is set.
    int rows = -1;
    client->queue()->count([&rows](int n) { rows = n; });
    if (!QTest::qWaitFor([&rows] { return rows >= 0; }, 10000))
        qWarning("the hit queue did not answer");
    return rows;
}
