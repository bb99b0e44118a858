/*
 * Runs the application object through start-up, navigation and different screen sizes, with a fake
 * explore screen and a fake update service that count what is asked of them. start() builds a
 * stage and the application but keeps the database's ready callback; a case then calls
 * _databaseReady() and _explore->announceReady(), in that order, to bring the application to its
 * running state. Navigation goes through the shared state machine, and the results are read from
 * the application, the fakes and DataStore. Much of this state is static, so init() resets it
 * before each case and cleanup() takes the test's own objects out again.
 */
#include "core/constants.h"
#include "core/datastore.h"
#include "core/explorescreen.h"
#include "core/navmanager.h"
#include "core/screenfactory.h"
#include "core/updateservice.h"
#include "platform/securestore.h"
#include "platform/settings.h"
#include "platform/stage.h"
#include "platform/statemachine.h"
#include "shell/androidstartup.h"
#include "shell/orvapp.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Counts the calls the application makes and becomes ready only when a case says so, which lets a
// test stop between the database and the explore screen.
class FakeExplore : public ExploreScreen
{
public:
    int resets = 0;
    int scrollTops = 0;
    bool readyNow = false;
    void reset() override { ++resets; }
    void scrollTop() override { ++scrollTops; }
    bool isReady() const override { return readyNow; }
    // Sets the flag before the signal, so a slot that asks isReady() while handling ready()
    // already gets true.
    void announceReady()
    {
        readyNow = true;
        emit ready();
    }
};

// Records the force argument of each request and does nothing else. The list's length gives the
// number of checks and its values tell forced from ordinary ones.
class CountingUpdates : public UpdateService
{
public:
    QList<bool> checks;
    void checkForUpdate(bool force) override { checks << force; }
};
} // namespace

class TestORVApp : public QObject
{
    Q_OBJECT

    QTemporaryDir _dir;
    // Made by start() and deleted by cleanup(). A case calls start() once, since a second call
    // would overwrite this pointer.
    Stage *_stage = nullptr;
    SecureStore *_store = nullptr;
    CountingUpdates *_updates = nullptr;
    // Null until the application asks the factory for the screen, so the cases use it only after
    // _databaseReady().
    FakeExplore *_explore = nullptr;
    // Set by the creator each time it runs, so a second creation would show up as a changed
    // pointer.
    DisplayObject *_search = nullptr;
    std::function<void()> _databaseReady;

    // Builds the application up to the point where it waits for the database. Anything it reads at
    // start-up, such as stored flags or settings, must be in place before this call.
    ORVApp *start(QSize screen = {1024, 768})
    {
        _stage = new Stage(screen);
        _stage->setTickerRunning(false);
        AppServices services;
        // Keeps the callback instead of calling it, so the case decides when the database becomes
        // ready.
        services.openDatabase = [this](std::function<void()> ready) { _databaseReady = ready; };
        auto *app = new ORVApp(services);
        // The root becomes a top-level item and the application is its child by the time addItem()
        // runs, so the application needs no addItem() of its own.
        _stage->root()->setParentItem(nullptr);
        app->setParentItem(_stage->root());
        _stage->scene()->addItem(_stage->root());
        return app;
    }

private slots:
    void init()
    {
        DataStore::clear();
        NavManager::reset();
        Constants::resetScreenSize();
        Settings::current() = Settings::defaults();
        // The directory lasts for the whole test object, so the file has to go or one case would
        // read what the previous one stored.
        QFile::remove(_dir.filePath("s.store"));
        _store = new SecureStore(_dir.filePath("s.store"));
        SecureStore::setInstance(_store);
        _updates = new CountingUpdates;
        UpdateService::setInstance(_updates);
        ScreenFactory::clear();
        _explore = nullptr;
        _search = nullptr;
        // The creators note what they return, so that cases can compare pointers with the
        // application's screens and read the counters.
        ScreenFactory::registerCreator(ScreenFactory::Kind::Explore, [this] {
            _explore = new FakeExplore;
            return _explore;
        });
        ScreenFactory::registerCreator(ScreenFactory::Kind::Search, [this] {
            _search = new DisplayObject;
            return _search;
        });
    }
    // The stage goes first, while the store and the update service are still installed. Each
    // instance pointer is then cleared before its object is deleted, so it never points at a
    // deleted one.
    void cleanup()
    {
        delete _stage;
        _stage = nullptr;
        SecureStore::setInstance(nullptr);
        delete _store;
        UpdateService::setInstance(nullptr);
        delete _updates;
    }

    // One column serves three flags whose defaults differ: with nothing stored, both pricing flags
    // are false and offline mode is true.
    void persistedFlagsFillTheStore_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("nothing persisted") << false;
        QTest::newRow("all persisted as the opposite") << true;
    }
    void persistedFlagsFillTheStore()
    {
        QFETCH(bool, stored);
        if (stored) {
            // The persisted names are not all the DataStore names: pricing_on comes back as
            // is_pricing_turned_on.
            _store->setBoolean("pricing_enabled", true);
            _store->setBoolean("pricing_on", true);
            _store->setBoolean("offline_mode", false);
        }
        start();
        QCOMPARE(DataStore::get("pricing_enabled").toBool(), stored);
        QCOMPARE(DataStore::get("is_pricing_turned_on").toBool(), stored);
        QCOMPARE(DataStore::get("offline_mode").toBool(), !stored);
        QCOMPARE(DataStore::getString("database_name"), QString("orv-db.db"));
        QCOMPARE(DataStore::getString("study_return_page"), QString("panel_explore"));
        QCOMPARE(DataStore::getMap("update_data").value("domain").toString(),
                 Settings::current().serverDomain());
    }

    // Start-up has two waits that must end in order. The database callback moves the phase on and
    // selects explore, and only the screen's ready signal makes the application run and ask for an
    // update check.
    void startUpWaitsForDatabaseThenExplore()
    {
        ORVApp *app = start();
        QCOMPARE(app->phase(), ORVApp::Phase::WaitingForDatabase);
        QVERIFY(app->startupScreen());
        QVERIFY(_databaseReady);
        _databaseReady();
        QCOMPARE(app->phase(), ORVApp::Phase::WaitingForExplore);
        QCOMPARE(NavManager::STATE_MACHINE()->state(), Constants::PANEL_EXPLORE);
        // The first change ran no entry action.
        QVERIFY(_updates->checks.isEmpty());
        // The explore screen already lies in layer 0 at this point, although there is no current
        // panel yet.
        QCOMPARE(app->currentPanel(), nullptr);
        QCOMPARE(app->screenAtLayer0(), _explore);
        _explore->announceReady();
        QVERIFY(app->isRunning());
        // No stored version: a forced check, and the version is written raw.
        QCOMPARE(_updates->checks, QList<bool>({true}));
        QCOMPARE(_store->text("appVersion").value(), QString("1.6.8"));
    }

    void currentVersionChecksWithoutForce_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("force");
        QTest::newRow("raw current version") << QByteArray("1.6.8") << false;
        // The version is compared in its raw form, so the same number with a length prefix counts
        // as a different version and forces the check.
        QTest::newRow("length-prefixed version")
            << SecureStore::encodePrefixedText("1.6.8") << true;
        QTest::newRow("older version") << QByteArray("1.6.7") << true;
    }
    void currentVersionChecksWithoutForce()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, force);
        _store->setItem("appVersion", stored);
        // A forced check goes together with dropping lastUpdate; with the current version the
        // entry stays.
        _store->setPrefixedText("lastUpdate", "1");
        start();
        _databaseReady();
        _explore->announceReady();
        QCOMPARE(_updates->checks, QList<bool>({force}));
        QCOMPARE(_store->contains("lastUpdate"), !force);
    }

    // A refused change still has an effect on the screen: explore scrolls to the top and home
    // resets the list, but neither asks for an update check.
    void refusedChangesScrollOrReset()
    {
        ORVApp *app = start();
        _databaseReady();
        _explore->announceReady();
        // Drops the check made at start-up, so the sizes below count from zero.
        _updates->checks.clear();
        StateMachine *nav = NavManager::STATE_MACHINE();

        nav->changeState(Constants::PANEL_EXPLORE); // refused: already there
        QCOMPARE(_explore->scrollTops, 1);
        QVERIFY(_updates->checks.isEmpty());

        nav->changeState(Constants::PANEL_HOME);
        QCOMPARE(_explore->resets, 1);
        QCOMPARE(_updates->checks.size(), 1);
        nav->changeState(Constants::PANEL_HOME); // refused: reset again, no check
        QCOMPARE(_explore->resets, 2);
        QCOMPARE(_updates->checks.size(), 1);

        nav->changeState(Constants::PANEL_EXPLORE); // permitted, not through back
        QCOMPARE(_explore->scrollTops, 2);
        QCOMPARE(app->currentPanel(), _explore);
    }

    void screenSwitchingKeepsScreensAndHonoursBack()
    {
        ORVApp *app = start();
        _databaseReady();
        _explore->announceReady();
        StateMachine *nav = NavManager::STATE_MACHINE();

        nav->changeState(Constants::PANEL_SEARCH);
        QCOMPARE(app->screenAtLayer0(), _search);
        // The screen that was left is out of the scene but still alive, as its counters are read
        // again below.
        QCOMPARE(_explore->scene(), nullptr);
        QCOMPARE(DataStore::getString("study_return_page"), QString("panel_search"));
        DisplayObject *firstSearch = _search;

        // Set by hand, as for a return through back. The change to explore uses the flag up, so it
        // is false again afterwards.
        NavManager::BACK_ACTIVE = true;
        nav->changeState(Constants::PANEL_EXPLORE);
        QCOMPARE(_explore->scrollTops, 0); // back keeps the list where it was
        QVERIFY(!NavManager::BACK_ACTIVE);
        QCOMPARE(app->screenAtLayer0(), _explore);

        nav->changeState(Constants::PANEL_SEARCH);
        QCOMPARE(_search, firstSearch); // created once, kept
        QCOMPARE(app->screenAtLayer0(), firstSearch);

        // Info leaves the screen at layer 0 alone; every permitted change asks for a check.
        const int checks = _updates->checks.size();
        nav->changeState(Constants::PANEL_INFO);
        QCOMPARE(app->screenAtLayer0(), firstSearch);
        QCOMPARE(_updates->checks.size(), checks + 1);
    }

    // The usable width is 55 less than the full width in both rows (1024 - 969 and 2048 - 1993),
    // so the margin does not grow with the scale.
    void metricsFollowTheScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        QTest::newRow("designed size") << QSize(1024, 768) << 969 << 1.0;
        QTest::newRow("twice the size") << QSize(2048, 1536) << 1993 << 2.0;
    }
    void metricsFollowTheScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(int, width);
        QFETCH(double, scale);
        ORVApp *app = start(screen);
        QCOMPARE(Constants::SCREEN_WIDTH_FULL, screen.width());
        QCOMPARE(Constants::SCREEN_WIDTH, width);
        QCOMPARE(Constants::SCREEN_HEIGHT, screen.height());
        QCOMPARE(Constants::SCREEN_SCALE, scale);
        // The width follows the screen but the height stays at 768, even on the screen that is
        // 1536 high.
        QCOMPARE(app->boundingRect(), QRectF(0, 0, screen.width(), 768));

        // Whatever the application holds is drawn inside the designed height only.
        auto *everywhere = new QGraphicsRectItem(0, 0, screen.width(), screen.height(), app);
        everywhere->setBrush(Qt::red);
        everywhere->setPen(Qt::NoPen);
        // Lifts the red area above the application's other children, so that the sampled pixels
        // show it and nothing else.
        everywhere->setZValue(100);
        QImage drawn(screen, QImage::Format_RGB32);
        // Black marks what the scene leaves unpainted, which is what the checks below the designed
        // height look for.
        drawn.fill(Qt::black);
        QPainter painter(&drawn);
        _stage->scene()->render(&painter, QRectF(QPointF(0, 0), QSizeF(screen)),
                                QRectF(QPointF(0, 0), QSizeF(screen)));
        painter.end();
        QCOMPARE(QColor(drawn.pixel(screen.width() - 5, 760)), QColor(Qt::red));
        // Row 780 exists only in the larger image; at 1024 by 768 the last row is 767.
        if (screen.height() > 768) {
            QCOMPARE(QColor(drawn.pixel(5, 780)), QColor(Qt::black));
            QCOMPARE(QColor(drawn.pixel(5, screen.height() - 5)), QColor(Qt::black));
        }
    }

    void startupLogoOnlyOnAndroid_data()
    {
        QTest::addColumn<QString>("manufacturer");
        QTest::addColumn<bool>("logo");
        QTest::newRow("android") << "Android" << true;
        QTest::newRow("desktop") << "debian" << false;
    }
    void startupLogoOnlyOnAndroid()
    {
        QFETCH(QString, manufacturer);
        QFETCH(bool, logo);
        // Has to follow init(), which restores the default settings, and come before start(),
        // which uses the value.
        Settings::current().manufacturer = manufacturer;
        ORVApp *app = start();
        QCOMPARE(app->startupScreen()->isLogoVisible(), logo);
        QCOMPARE(DataStore::get("isAndroid").toBool(), logo);
    }

    // Without a creator there is no screen to become ready, so the application must not count as
    // running and the start-up screen has to stay up.
    void noExploreScreenKeepsWaiting()
    {
        ScreenFactory::clear();
        ORVApp *app = start();
        _databaseReady();
        QVERIFY(!app->isRunning());
        QVERIFY(app->startupScreen()->isVisible());
    }
};

QTEST_MAIN(TestORVApp)
#include "tst_orvapp.moc"
