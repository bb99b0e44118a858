/*
 * Runs the application on a stage with hand-driven animation time, raises updater events at it and
 * checks which dialog opens, where it lies and what the sidebar mark shows. init() resets the
 * shared state and installs a new store and update service; each test then calls start() itself,
 * because the screen size is its choice, and cleanup() takes it all down in reverse. Animations
 * move on through step(), so a test steps by a fade's length before it relies on the fade's end.
 * Dialogs are looked for in the stage's top layer as well as through updatePopup(), since the two
 * differ while a dialog is closing.
 */
#include "core/constants.h"
#include "core/datastore.h"
#include "core/explorescreen.h"
#include "core/navmanager.h"
#include "core/screenfactory.h"
#include "core/scriptcommands.h"
#include "core/updateservice.h"
#include "platform/clock.h"
#include "platform/securestore.h"
#include "platform/settings.h"
#include "platform/stage.h"
#include "platform/statemachine.h"
#include "shell/orvapp.h"
#include "shell/sidebarbutton.h"
#include "shell/sidebarnav.h"
#include "shell/sidepanel.h"
#include "shell/updateprogressmark.h"
#include "toolkit/manualanimationdriver.h"
#include "update/updatepopup.h"
#include "update/updaterevent.h"

#include <QGraphicsView>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Stands in for the explore screen: it is ready from the start and its other calls do nothing, so
// it needs no catalogue content.
class ReadyExplore : public ExploreScreen
{
public:
    void reset() override {}
    void scrollTop() override {}
    bool isReady() const override { return true; }
};
} // namespace

// How the application opens the update dialog: only on the five opening events, at
// most one at a time, at its place above everything; and the sidebar's mark of a
// download that goes on while the dialog is hidden.
class TestUpdateLaunch : public QObject
{
    Q_OBJECT

    QTemporaryDir _dir;
    // Made once in initTestCase() and owned by this object as its parent. The pointers below are
    // made anew for each test.
    ManualAnimationDriver *_driver = nullptr;
    Stage *_stage = nullptr;
    SecureStore *_store = nullptr;
    UpdateService *_updates = nullptr;
    // Set by start(), not by init(), and null again after cleanup().
    ORVApp *_app = nullptr;

    // The application running on a screen of that size, with a stand-in updater.
    void start(QSize screen = {1024, 768})
    {
        _stage = new Stage(screen);
        // The stage's own ticker stays off, so that a test's time does not also run with the wall
        // clock.
        _stage->setTickerRunning(false);
        _stage->createView()->show();
        QVERIFY(QTest::qWaitForWindowExposed(_stage->view()));
        AppServices services;
        // Reports the database ready within the call itself. No file is opened, and isRunning()
        // can be checked below without waiting.
        services.openDatabase = [](std::function<void()> ready) { ready(); };
        _app = new ORVApp(services);
        _app->setParentItem(_stage->root());
        QVERIFY(_app->isRunning());
        // Gives start-up animations time to run: 500 ms is 31 steps of 16 ms and a last one of 4.
        step(500);
    }
    void step(int ms) { _driver->advanceBy(ms); }
    // Dialogs on the display, closing ones included.
    QList<UpdatePopup *> popups() const
    {
        QList<UpdatePopup *> found;
        // Reads the layer's children instead of asking updatePopup(), which is null as soon as a
        // dialog begins to close. A second dialog would show up in the count.
        for (QGraphicsItem *item : _stage->top()->childItems()) {
            // toGraphicsObject() gives null for plain items and qobject_cast passes null on, so
            // other items in the layer are skipped.
            if (auto *popup = qobject_cast<UpdatePopup *>(item->toGraphicsObject()))
                found << popup;
        }
        return found;
    }
    UpdateProgressMark *mark() const { return _app->sidePanel()->sideBarNav()->updateMark(); }

private slots:
    void initTestCase() { _driver = new ManualAnimationDriver(this); }
    void init()
    {
        // These are static and outlive a test, so they are put back before start() builds an
        // application that reads them.
        DataStore::clear();
        NavManager::reset();
        Constants::resetScreenSize();
        Settings::current() = Settings::defaults();
        // Time of day stands still at a fixed value until cleanup() gives the clock back.
        Clock::setManual(1000000);
        // The folder lasts for the whole run, so the previous test's store file has to go before a
        // store is made on the same path.
        QFile::remove(_dir.filePath("s.store"));
        _store = new SecureStore(_dir.filePath("s.store"));
        SecureStore::setInstance(_store);
        _updates = new UpdateService;
        UpdateService::setInstance(_updates);
        ScreenFactory::clear();
        // Must be registered before start().
        ScreenFactory::registerCreator(ScreenFactory::Kind::Explore,
                                       [] { return new ReadyExplore; });
    }
    void cleanup()
    {
        // The application is a child item of the stage's root, so it goes before the stage that
        // holds it. Both pointers may still be null here, which delete accepts.
        delete _app;
        _app = nullptr;
        delete _stage;
        _stage = nullptr;
        // The shared instance is unset before the object is deleted, so that the static pointer
        // never refers to a deleted store. The update service follows the same order.
        SecureStore::setInstance(nullptr);
        delete _store;
        UpdateService::setInstance(nullptr);
        delete _updates;
        Clock::setAutomatic();
    }

    // Five rows open a dialog and six do not. Two types share the PROMPT state, which is why the
    // test compares the type as well as the state.
    void onlyTheOpeningEventsOpenIt_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("state"); // empty: no dialog
        QTest::newRow("update_checking") << UpdaterEvent::UPDATE_CHECKING << UpdatePopup::CHECKING;
        QTest::newRow("update_alert") << UpdaterEvent::UPDATE_ALERT << UpdatePopup::PROMPT;
        QTest::newRow("update_file") << UpdaterEvent::UPDATE_FILE << UpdatePopup::PROMPT;
        QTest::newRow("update_app_alert")
            << UpdaterEvent::UPDATE_APP_ALERT << UpdatePopup::APP_UPDATE;
        QTest::newRow("update_failed") << UpdaterEvent::UPDATE_FAILED << UpdatePopup::FAILED;
        // These rows are named after the event type itself, and their empty state sends the test
        // into its "no dialog" branch.
        for (const QString &type : {UpdaterEvent::NO_UPDATE, UpdaterEvent::UPDATE_IO_ERROR,
                                    UpdaterEvent::UPDATE_STARTED, UpdaterEvent::UPDATE_PROGRESS,
                                    UpdaterEvent::UPDATE_COMPLETED, UpdaterEvent::DATABASE_UPDATE})
            QTest::newRow(qPrintable(type)) << type << QString();
    }
    void onlyTheOpeningEventsOpenIt()
    {
        QFETCH(QString, type);
        QFETCH(QString, state);
        start();
        // The checks follow without a step, so the dialog has to exist by the time raise()
        // returns.
        UpdaterEvent::raise(type);
        if (state.isEmpty()) {
            QVERIFY(popups().isEmpty());
            QCOMPARE(_app->updatePopup(), nullptr);
            return;
        }
        QCOMPARE(popups().size(), 1);
        UpdatePopup *popup = _app->updatePopup();
        QCOMPARE(popups().first(), popup);
        QCOMPARE(popup->updateType(), type);
        QCOMPARE(popup->state(), state);
        // Above the application, over the whole screen.
        QCOMPARE(popup->parentItem(), _stage->top());
        QVERIFY(_stage->top()->zValue() > _stage->root()->zValue());
    }

    void placedFromTheDisplayWidth_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QPointF>("pos");
        // Half the extra width is added to x: 1366 - 1024 = 342, and 206 + 171 = 377. The extra
        // height changes nothing, y stays 200.
        QTest::newRow("designed size") << QSize(1024, 768) << QPointF(206, 200);
        QTest::newRow("wider screen") << QSize(1366, 1024) << QPointF(377, 200);
    }
    void placedFromTheDisplayWidth()
    {
        QFETCH(QSize, screen);
        QFETCH(QPointF, pos);
        start(screen);
        UpdaterEvent::raise(UpdaterEvent::UPDATE_CHECKING);
        QCOMPARE(_app->updatePopup()->pos(), pos);
    }

    void twoOpeningEventsGiveOneDialog()
    {
        start();
        UpdaterEvent::raise(UpdaterEvent::UPDATE_CHECKING);
        UpdatePopup *first = _app->updatePopup();
        UpdaterEvent::raise(UpdaterEvent::UPDATE_ALERT);
        // The second is the open dialog's to handle.
        QCOMPARE(popups(), QList<UpdatePopup *>{first});
        // The open dialog changes its state with the second event but keeps the type of the event
        // that opened it.
        QCOMPARE(first->state(), UpdatePopup::PROMPT);
        QCOMPARE(first->updateType(), UpdaterEvent::UPDATE_CHECKING);
    }

    void aClosedDialogMakesRoomForTheNext()
    {
        start();
        UpdaterEvent::raise(UpdaterEvent::UPDATE_CHECKING);
        step(UpdatePopup::FADE_MS);
        // A guarded pointer, because this dialog is deleted later in the test; it then turns null
        // by itself.
        QPointer<UpdatePopup> first = _app->updatePopup();
        // tapItem() returns an error text, so an empty string means that the tap reached the
        // button.
        QCOMPARE(ScriptCommands::tapItem(_stage->view(), first->button("hide_btn"), "hide"),
                 QString());
        QCOMPARE(_app->updatePopup(), nullptr);
        // An opening event during the fade opens the next dialog, in its own state.
        UpdaterEvent::raise(UpdaterEvent::UPDATE_FAILED);
        UpdatePopup *second = _app->updatePopup();
        QVERIFY(second && second != first);
        QCOMPARE(second->state(), UpdatePopup::FAILED);
        step(UpdatePopup::FADE_MS);
        // Deletions asked for with deleteLater() are not carried out by the processEvents() calls
        // inside step(), so they are sent by hand before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        QCOMPARE(popups(), QList<UpdatePopup *>{second});
    }

    void hiddenDownloadShowsOnTheSidebar()
    {
        start();
        QVERIFY(!mark()->isVisible());
        // A download the user hides goes on; the sidebar marks it.
        UpdaterEvent::raise(UpdaterEvent::UPDATE_ALERT);
        // Moves the open dialog on to the download. Hiding it in this state is what brings up the
        // mark.
        UpdaterEvent::raise(UpdaterEvent::UPDATE_STARTED);
        step(UpdatePopup::FADE_MS);
        QCOMPARE(ScriptCommands::tapItem(_stage->view(), _app->updatePopup()->button("hide_btn"),
                                         "hide"),
                 QString());
        step(UpdatePopup::FADE_MS);
        QVERIFY(mark()->isVisible());
        QVERIFY(mark()->isFollowing());

        // A tap on it opens the dialog again on the download; the mark goes meanwhile.
        QCOMPARE(ScriptCommands::tapItem(_stage->view(), mark(), "the mark"), QString());
        UpdatePopup *again = _app->updatePopup();
        QVERIFY(again);
        QCOMPARE(again->state(), UpdatePopup::UPDATING);
        // The mark stops following at once, but it is checked for being invisible only after a
        // step, since it fades out.
        QVERIFY(!mark()->isFollowing());
        step(UpdatePopup::FADE_MS);
        QVERIFY(!mark()->isVisible());

        // Hidden again, then the download ends: the mark goes by itself.
        QCOMPARE(ScriptCommands::tapItem(_stage->view(), again->button("hide_btn"), "hide"),
                 QString());
        step(UpdatePopup::FADE_MS);
        QVERIFY(mark()->isFollowing());
        // No dialog is open now and this is not an opening event, so the download's end removes
        // the mark without bringing a dialog back.
        UpdaterEvent::raise(UpdaterEvent::UPDATE_COMPLETED);
        step(UpdateProgressMark::FADE_MS);
        QVERIFY(!mark()->isVisible());
        QCOMPARE(_app->updatePopup(), nullptr);
    }

    void hidingAnythingElseLeavesNoMark()
    {
        start();
        // A dialog that is only checking has no download behind it, so there is nothing for the
        // mark to follow.
        UpdaterEvent::raise(UpdaterEvent::UPDATE_CHECKING);
        step(UpdatePopup::FADE_MS);
        QCOMPARE(ScriptCommands::tapItem(_stage->view(), _app->updatePopup()->button("hide_btn"),
                                         "hide"),
                 QString());
        step(UpdatePopup::FADE_MS);
        QVERIFY(!mark()->isVisible());
    }

    void theDialogBlocksTheSidebar()
    {
        start();
        // From the first moment of the fade-in.
        UpdaterEvent::raise(UpdaterEvent::UPDATE_CHECKING);
        // No step comes between the event and the tap, so the dialog is still at the very start of
        // its fade.
        SidebarButton *home = _app->sidePanel()->sideBarNav()->button("home_btn");
        const QString error = ScriptCommands::tapItem(_stage->view(), home, "the home button");
        QVERIFY2(error.contains("does not reach the home button: StageBlocker covers it"),
                 qPrintable(error));
        QCOMPARE(NavManager::STATE_MACHINE()->state(), Constants::PANEL_EXPLORE);
    }
};

QTEST_MAIN(TestUpdateLaunch)
#include "tst_updatelaunch.moc"
