#include "support/sqlitefiles.h"
#include "support/testfiles.h"
#include "support/testsandbox.h"

#include "content/databaseopenjob.h"
#include "content/databasewriter.h"
#include "core/explorescreen.h"
#include "core/navmanager.h"
#include "core/screenfactory.h"
#include "core/updateservice.h"
#include "platform/settings.h"
#include "platform/stage.h"
#include "shell/androidstartup.h"
#include "shell/orvapp.h"
#include "shell/startupnotice.h"
#include "update/popupbutton.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <memory>

// The start-up screen when the catalogue cannot be stored or opened: the application
// opens a real database in a sandbox whose storage folder is a file, as it does at start.
namespace {

class FakeExplore : public ExploreScreen
{
public:
    bool readyNow = false;
    void reset() override {}
    void scrollTop() override {}
    bool isReady() const override { return readyNow; }
    // Sets the flag before the signal, so a slot that asks isReady() in response already gets
    // true.
    void announceReady()
    {
        readyNow = true;
        emit ready();
    }
};

// Takes the place of the update service so that a start looks for no updates.
class NoUpdates : public UpdateService
{
public:
    void checkForUpdate(bool) override {}
};

// The SQL that builds the packaged database. The contact and info tables are created here without
// any rows.
QString catalogue()
{
    return SqliteFiles::catalogueTables() + SqliteFiles::featuresTable() +
           QStringLiteral("CREATE TABLE contact (id INTEGER PRIMARY KEY, label TEXT, url TEXT, "
                          "sort_order INTEGER);"
                          "CREATE TABLE info (id INTEGER PRIMARY KEY, topic TEXT, copy TEXT);");
}

} // namespace

class TestStartupNotice : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSandbox> _sandbox;
    // Holds the root item that _app is attached to, which fixes the order in cleanup().
    std::unique_ptr<Stage> _stage;
    NoUpdates _updates;
    // Set by the creator registered in init(), so it stays null until the application asks for its
    // explore screen.
    FakeExplore *_explore = nullptr;
    ORVApp *_app = nullptr;

    // Starts the application as main() does, with storage that takes no files.
    ORVApp *start(bool packaged, QSize screen = {1024, 768})
    {
        // The packaged copy is what a read-only start falls back on; without it there is nothing
        // to open and the start fails.
        if (packaged)
            SqliteFiles::create(_sandbox->packagedDb(), catalogue());
        // The folder has to go first, since the file takes over its exact path. Any attempt to
        // make the folder afterwards fails, which is the reason the notice quotes.
        QDir(_sandbox->storageDir()).removeRecursively();
        TestFiles::writeFile(_sandbox->storageDir(), "a file, not a folder");
        _stage = std::make_unique<Stage>(screen);
        _stage->setTickerRunning(false);
        _stage->createView();
        AppServices services;
        // ready() is called only when the job ends without an error; after a failed job the
        // application stays in its waiting phase. The writer belongs to qApp and so outlives the
        // case.
        services.openDatabase = [](std::function<void()> ready) {
            auto *writer = new DatabaseWriter(qApp);
            QObject::connect(writer->init(), &ContentJob::finished, qApp, [ready](ContentJob *job) {
                if (job->error() == ContentJob::NoError)
                    ready();
            });
        };
        _app = new ORVApp(services);
        _app->setParentItem(_stage->root());
        return _app;
    }

    // The left button counts as held during the press and as up during the release, as with real
    // mouse input.
    void tapAt(QPointF at)
    {
        QWidget *viewport = _stage->view()->viewport();
        const QPoint local = _stage->view()->mapFromScene(at);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, local, viewport->mapToGlobal(local), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        }
    }

    // Everything of the notice lies on the screen and its texts inside its panel.
    static void verifyReadable(StartupNotice *notice, QSizeF screen)
    {
        const QRectF panel = notice->sceneBoundingRect();
        QVERIFY2(QRectF(QPointF(0, 0), screen).contains(panel),
                 qPrintable(QString("%1,%2 %3x%4")
                                .arg(panel.x())
                                .arg(panel.y())
                                .arg(panel.width())
                                .arg(panel.height())));
        // Hidden children are passed over, as they may lie outside the panel without harm.
        for (QGraphicsItem *child : notice->childItems()) {
            if (child->isVisible())
                QVERIFY(panel.contains(child->sceneBoundingRect()));
        }
    }

private slots:
    void init()
    {
        NavManager::reset();
        _explore = nullptr;
        _sandbox = std::make_unique<TestSandbox>(TestSandbox::Server::Closed);
        // The service is handed over by address and stays a member of this class, so cleanup()
        // takes it out again with a null instance.
        UpdateService::setInstance(&_updates);
        ScreenFactory::clear();
        ScreenFactory::registerCreator(ScreenFactory::Kind::Explore, [this] {
            _explore = new FakeExplore;
            return _explore;
        });
    }
    void cleanup()
    {
        // Before the stage: _app is a child of the stage's root, and Qt deletes child items with
        // their parent, so the other order would leave this pointer dangling.
        delete _app;
        _app = nullptr;
        _stage.reset();
        UpdateService::setInstance(nullptr);
        ScreenFactory::clear();
        _sandbox.reset();
        NavManager::reset();
    }

    void readOnlyStartSaysWhyAndGoesOnWhenDismissed()
    {
        // Each expected message must be announced before it is logged; QTest also fails the case
        // if one of them never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the catalogue cannot be stored"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("running read-only"));
        ORVApp *app = start(true);
        // The database is opened by a job that reports back later, so the event loop has to run;
        // the wait ends as soon as the phase is reached, or fails after 10 seconds.
        QVERIFY(QTest::qWaitFor([&] { return app->phase() == ORVApp::Phase::WaitingForExplore; },
                                10000));
        StartupNotice *notice = app->startupScreen()->notice();
        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        QVERIFY2(notice->plainText().contains("cannot save") &&
                     notice->plainText().contains("is a file, not a folder"),
                 qPrintable(notice->plainText()));
        verifyReadable(notice, QSizeF(1024, 768));
        // Light type on the notice's own dark panel, whatever the background behind it.
        const QImage shot = _stage->view()->grab().toImage();
        // Half the padding in from the corner lies in the margin, where the panel's colour is not
        // covered by text.
        const QPointF inside =
            notice->mapToScene(QPointF(StartupNotice::PADDING / 2, StartupNotice::PADDING / 2));
        QVERIFY(shot.pixelColor(inside.toPoint()).lightness() < 60);

        // The explore screen is ready behind the notice; the start waits for it to be read.
        QVERIFY(_explore);
        _explore->announceReady();
        QVERIFY(!app->isRunning());
        QVERIFY(app->startupScreen());

        // Attached after the checks that nothing runs yet, so the single signal counted below
        // comes from the tap.
        QSignalSpy running(app, &ORVApp::running);
        PopupButton *button = notice->continueButton();
        QVERIFY(button);
        tapAt(button->mapToScene(button->boundingRect().center()));
        QCOMPARE(running.count(), 1);
        QVERIFY(app->isRunning());
        QVERIFY(!app->startupScreen());
    }

    // The reverse order of the case above: the tap removes the notice but starts nothing, and the
    // ready signal then does.
    void dismissedBeforeExploreIsReadyStartsWhenItIs()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the catalogue cannot be stored"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("running read-only"));
        ORVApp *app = start(true);
        QVERIFY(QTest::qWaitFor([&] { return app->startupScreen()->notice() != nullptr; }, 10000));
        PopupButton *button = app->startupScreen()->notice()->continueButton();
        tapAt(button->mapToScene(button->boundingRect().center()));
        QVERIFY(!app->startupScreen()->notice());
        QVERIFY(!app->isRunning());
        _explore->announceReady();
        QVERIFY(app->isRunning());
    }

    void failedStartSaysWhyAndStays()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the catalogue cannot be stored"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("database not opened"));
        // No packaged database this time, so neither the stored nor the packaged one can be
        // opened.
        ORVApp *app = start(false);
        QVERIFY(QTest::qWaitFor([&] { return app->startupScreen()->notice() != nullptr; }, 10000));
        StartupNotice *notice = app->startupScreen()->notice();
        QVERIFY2(notice->plainText().contains("cannot be opened") &&
                     notice->plainText().contains("is a file, not a folder"),
                 qPrintable(notice->plainText()));
        // There is nothing to go on to, so the notice offers no button, the phase does not advance
        // and no explore screen is made.
        QVERIFY(!notice->continueButton());
        QCOMPARE(app->phase(), ORVApp::Phase::WaitingForDatabase);
        QVERIFY(!_explore);
    }

    void noticeFitsTheScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("android"); // the logo shows, and the notice goes below it
        QTest::newRow("designed screen") << QSize(1024, 768) << false;
        QTest::newRow("Android, designed screen") << QSize(1024, 768) << true;
        QTest::newRow("small screen") << QSize(640, 480) << false;
        QTest::newRow("twice the designed size") << QSize(2048, 1536) << true;
    }
    void noticeFitsTheScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(bool, android);
        AndroidStartup startup(QSizeF(1024, 768), android);
        // The path has no space in it, so a text that broke only between words would run out of
        // the panel on the small screen.
        startup.showNotice(StartupNotice::readOnly(
            "cannot make the folder /a/rather/long/path/to/the/private/storage/of/the/"
            "application/app/2014/_database: Read-only file system"));
        // Comes after showNotice(), so a notice already showing has to be laid out again for the
        // new size.
        startup.setScreenSize(screen);
        verifyReadable(startup.notice(), screen);
        if (android)
            QVERIFY(startup.notice()->y() >= startup.logo_mc()->sceneBoundingRect().bottom());
        // A reason is shown as it is, never read as markup.
        startup.showNotice(StartupNotice::failed("<b>bold</b> &amp;"));
        // Read as markup, the text would end in "bold &" with the tags gone and the entity
        // resolved. The second showNotice() also has to replace the first notice.
        QVERIFY(startup.notice()->plainText().endsWith("<b>bold</b> &amp;"));
    }
};

QTEST_MAIN(TestStartupNotice)
#include "tst_startupnotice.moc"
