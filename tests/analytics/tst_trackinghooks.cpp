// The shell's tracking points, with the application's shell wired to analytics as the
// application wires it, against a collector on 127.0.0.1.

#include "analyticsfixture.h"

#include "analytics/analyticsclient.h"
#include "analytics/analyticstracker.h"
#include "analytics/trackingpoints.h"
#include "core/appservices.h"
#include "core/constants.h"
#include "core/explorescreen.h"
#include "core/navmanager.h"
#include "core/screenfactory.h"
#include "platform/stage.h"
#include "platform/statemachine.h"
#include "platform/systemservices.h"
#include "shell/orvapp.h"
#include "shell/sidebarbutton.h"
#include "shell/sidebarnav.h"
#include "shell/sidepanel.h"

#include <QGraphicsScene>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>
#include <memory>

namespace {
// Stands in for the explore screen and is ready from the start, so the shell has nothing to wait
// for on the way to its running phase.
class ReadyExplore : public ExploreScreen
{
public:
    void reset() override {}
    void scrollTop() override {}
    bool isReady() const override { return true; }
};

// The shell on a stage, started as the application starts it, up to its running phase.
class RunningShell
{
public:
    RunningShell() : _stage(QSize(1024, 768))
    {
        // Navigation, screen size, creators and opened addresses are shared by the whole process,
        // so each shell starts by clearing what an earlier test left.
        NavManager::reset();
        Constants::resetScreenSize();
        ScreenFactory::clear();
        ScreenFactory::registerCreator(ScreenFactory::Kind::Explore,
                                       [] { return new ReadyExplore; });
        SystemServices::instance()->setMode(SystemServices::Mode::Record);
        SystemServices::instance()->clearOpened();
        _stage.setTickerRunning(false);

        AppServices services;
        // Fills in the callbacks that tie the shell to analytics; this has to come before ORVApp
        // receives the services.
        TrackingPoints::connectShell(services);
        // Calls back at once without a database, so a test may expect isRunning() as soon as the
        // shell is built.
        services.openDatabase = [](std::function<void()> ready) { ready(); };
        _app = new ORVApp(services);
        _app->setParentItem(_stage.root());
    }
    ~RunningShell()
    {
        // Goes before the member _stage, whose root item is its parent.
        delete _app;
        ScreenFactory::clear();
        NavManager::reset();
    }

    ORVApp *app() const { return _app; }
    SidebarButton *sidebarButton(const QString &name) const
    {
        return _app->sidePanel()->sideBarNav()->button(name);
    }

private:
    Stage _stage;
    ORVApp *_app = nullptr;
};
} // namespace

class TestTrackingHooks : public QObject
{
    Q_OBJECT

private slots:
    void appOpenFollowsTheDispatchOfEarlierHits()
    {
        AnalyticsFixture f;
        // A hit of an earlier run that could not be sent.
        f.collector().stop();
        QVERIFY(f.start());
        // Records a hit that cannot leave, then shuts down, so the shell's own start below finds
        // it in the queue.
        TrackingPoints::catalogueViewed();
        AnalyticsTracker::shutdown();
        QVERIFY(f.collector().start(f.collector().port()));

        // Declared after the fixture, so it is destroyed first, while reporting, collector and
        // settings are still in place.
        RunningShell shell;
        QVERIFY(shell.app()->isRunning());
        QVERIFY(AnalyticsTracker::isReporting());
        QTRY_COMPARE(f.collector().accepted().size(), 2);
        // The forced dispatch went out before the app-open hit was made.
        QCOMPARE(f.collector().requests().size(), 2);
        QCOMPARE(f.collector().acceptedField("ea"),
                 (QStringList{"view-catalog", "landing-screen"}));
        QCOMPARE(f.collector().acceptedField("ec").at(1), QString("app-open-ANDROID"));
    }

    void reopenEachTimeTheAppBecomesActiveAgain()
    {
        AnalyticsFixture f;
        RunningShell shell;
        // The app-open hit follows the forced dispatch at once.
        QTRY_COMPARE(f.collector().accepted().size(), 1);

        // The first activation is the start itself, not a return.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        // Two round trips give two reopen hits; with the one from the start that makes three.
        for (int i = 0; i < 2; ++i) {
            emit qGuiApp->applicationStateChanged(Qt::ApplicationSuspended);
            emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        }
        AnalyticsTracker::forceDispatchHits();
        QTRY_COMPARE(f.collector().accepted().size(), 3);
        QCOMPARE(f.collector().acceptedField("ea"),
                 (QStringList{"landing-screen", "reopen", "reopen"}));
    }

    void catalogueButtonReportedBeforeTheCatalogueOpens_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("catalogue opens") << "https://catalogue.example/publication/2016" << true;
        // The second address has a scheme that is turned down, so the press must be reported
        // although nothing opens.
        QTest::newRow("address refused") << "file:///etc/passwd" << false;
    }
    void catalogueButtonReportedBeforeTheCatalogueOpens()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        AnalyticsFixture f;
        // Set after the fixture saved the settings, which puts the old address back at the end,
        // and before the shell starts.
        Settings::current().catalogueUrl = address;
        RunningShell shell;
        // The app-open hit follows the forced dispatch at once.
        QTRY_COMPARE(f.collector().accepted().size(), 1);

        // A marker made as the address is handed over shows what was recorded before.
        QObject marker;
        // The marker hit joins the same queue: "view-catalog" ahead of "opened" shows that the
        // press was recorded before the address was handed over.
        QObject::connect(SystemServices::instance(), &SystemServices::urlOpened, &marker,
                         [] { AnalyticsTracker::trackEvent("test", "marker", "opened"); });
        // Expected only in the refused row, because an announced message that stays away fails the
        // test.
        if (!opens)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be opened"));
        emit shell.sidebarButton("catalog_btn")->clicked();
        QCOMPARE(SystemServices::instance()->opened().size(), opens ? 1 : 0);

        AnalyticsTracker::forceDispatchHits();
        const QStringList expected = opens ? QStringList{"landing-screen", "view-catalog", "opened"}
                                           : QStringList{"landing-screen", "view-catalog"};
        QTRY_COMPARE(f.collector().accepted().size(), expected.size());
        QCOMPARE(f.collector().acceptedField("ea"), expected);
        QCOMPARE(NavManager::STATE_MACHINE()->state(), Constants::PANEL_EXPLORE);
    }

    void withReportingOffTheShellBehavesTheSame()
    {
        AnalyticsFixture f;
        // Switched off before the shell is built, since its start is what begins reporting.
        Settings::current().analyticsReporting = "off";
        Settings::current().catalogueUrl = "https://catalogue.example/publication/2016";
        RunningShell shell;
        QVERIFY(shell.app()->isRunning());
        QVERIFY(!AnalyticsTracker::isReporting());

        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationSuspended);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        emit shell.sidebarButton("catalog_btn")->clicked();
        QCOMPARE(SystemServices::instance()->opened(),
                 QList<QUrl>{QUrl("https://catalogue.example/publication/2016")});
        NavManager::STATE_MACHINE()->changeState(Constants::PANEL_INFO);
        QCOMPARE(NavManager::STATE_MACHINE()->state(), Constants::PANEL_INFO);

        // Ten virtual minutes exceed both the short delay and the regular period, and the real
        // wait gives a stray request time to arrive.
        f.advance(10 * 60 * 1000);
        QTest::qWait(100);
        QVERIFY(f.collector().requests().isEmpty());
        QVERIFY(!QFile::exists(AnalyticsTracker::queuePath()));
    }
};

QTEST_MAIN(TestTrackingHooks)
#include "tst_trackinghooks.moc"
