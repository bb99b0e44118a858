/*
 * Runs the dialog against a real manager and a content server process, and checks what the user
 * would read at each stage. A typical test writes files to the server, starts it, opens the
 * dialog, asks for a check, sends the comparison, taps continue and waits for the final state.
 * Network answers arrive in real time and need a running event loop, as in waitForState(), while
 * delays and fades stand still until Clock::advance and step() move them. That is why closing
 * times can be checked to the millisecond even after a real download.
 */
#include "core/scriptcommands.h"
#include "platform/stage.h"
#include "toolkit/manualanimationdriver.h"
#include "update/updatepopup.h"
#include "update/updatepopuptext.h"
#include "updatefixture.h"

#include <QGraphicsView>
#include <QPointer>
#include <QScopeGuard>
#include <sys/mount.h>

// The update dialog with the real update manager and the real content server: what it
// shows of a real check, offer, download and failure, and that its buttons start what
// the offer on show says. Time is manual; the network is real.
class TestUpdatePopupFlow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void offerDownloadAndClose();
    void percentAfterOneOfThreeFiles();
    void failedFilesAreNamed();
    void singleFileFollowsTheLatestPrompt();
    void failedSingleFileSaysWhy();
    void tooLittleSpaceIsSaidPlainly();
    void serverSilent();
    void newerApplicationRequired();

private:
    // A fixed date for the served files, so that no test depends on the day it runs.
    static QDateTime serverDate() { return QDateTime(QDate(2020, 6, 1), QTime(12, 0)); }
    // Puts a file of the given size on the server; different seeds are used to give the files
    // different content. The check inside returns from this helper alone, so a failed write is
    // recorded while the calling test goes on.
    static void serve(UpdateFixture &f, const QString &file, int size, int seed)
    {
        QVERIFY(f.server().write(file, ContentTreeFixture::bytes(size, seed), serverDate()));
    }
    // The dialog as the application opens it on a check.
    UpdatePopup *open(UpdateFixture &f, const QString &type = UpdaterEvent::UPDATE_CHECKING)
    {
        auto *popup = new UpdatePopup(f.manager());
        popup->setUpdateType(type);
        popup->setPos(1024 / 2 - 306, 200);
        popup->setParentItem(_stage->top());
        _popup = popup;
        // The percentages it shows, read after it has handled each progress.
        _shown.clear();
        // Slots run in the order of their connection, which puts this one behind those the dialog
        // made while it was set up. With the dialog as context object the connection ends when the
        // dialog is deleted, so a later open() does not record twice.
        connect(UpdaterEvent::target(), &UpdaterEvent::raised, popup, [this](const QString &t) {
            if (t == UpdaterEvent::UPDATE_PROGRESS && _popup)
                _shown << _popup->text("file_progress_txt");
        });
        step(UpdatePopup::FADE_MS);
        return popup;
    }
    void step(int ms) { _driver->advanceBy(ms); }
    QString tap(const QString &button)
    {
        return ScriptCommands::tapItem(_stage->view(), _popup->button(button), button);
    }
    // The limit is real time, as it covers network traffic. The loop runs events meanwhile, and a
    // dialog that has gone counts as not having reached the state.
    bool waitForState(const QString &state, int ms = 15000)
    {
        return QTest::qWaitFor([&] { return _popup && _popup->state() == state; }, ms);
    }
    // Runs out the pending close and the fade; true when the dialog is gone then and not
    // a millisecond before.
    bool closesAfter(int ms)
    {
        // The delay counts from the moment the state was entered, so callers must not move Clock
        // between that moment and this call.
        Clock::advance(ms - 1);
        if (!_popup || _popup->isClosing())
            return false;
        Clock::advance(1);
        step(UpdatePopup::FADE_MS);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return _popup.isNull();
    }

    Stage *_stage = nullptr;
    ManualAnimationDriver *_driver = nullptr;
    QPointer<UpdatePopup> _popup;
    // The percentages in the order of the progress events since the last open().
    QStringList _shown;
};

void TestUpdatePopupFlow::initTestCase()
{
    _driver = new ManualAnimationDriver;
    _stage = new Stage(QSize(1024, 768));
    _stage->setTickerRunning(false);
    _stage->createView()->show();
    QVERIFY(QTest::qWaitForWindowExposed(_stage->view()));
}

void TestUpdatePopupFlow::cleanupTestCase()
{
    delete _stage;
    delete _driver;
}

void TestUpdatePopupFlow::cleanup()
{
    // A test that stops early leaves its dialog behind on the shared stage; after a normal close
    // the pointer is null.
    delete _popup;
}

// The whole way of a content update: check, offer with its size, download of two folders,
// completion and the short close.
void TestUpdatePopupFlow::offerDownloadAndClose()
{
    UpdateFixture f;
    serve(f, "f1/big.jpg", 1048576, 1);
    serve(f, "f2/half.jpg", 524288, 2);
    QVERIFY(f.startServer());
    UpdatePopup *popup = open(f);
    f.manager()->checkForUpdate(true);
    QCOMPARE(popup->state(), UpdatePopup::CHECKING);
    QVERIFY(f.sendComparison());
    QVERIFY(waitForState(UpdatePopup::PROMPT));
    // 1048576 + 524288 bytes are 1572864, which reads as 1.5 MB.
    QCOMPARE(popup->text("update_dialog_txt"), UpdatePopupText::contentText(1572864));
    QVERIFY(popup->text("update_dialog_txt").contains("Total Update Size - 1.5 MB"));

    // Continue acts once, however often it is tapped before the downloads begin.
    f.events().clear();
    QCOMPARE(tap("continue_btn"), QString());
    tap("continue_btn");
    QVERIFY(waitForState(UpdatePopup::COMPLETED));
    // The second tap would show here: had it started the downloads again, there would be more than
    // one event per folder.
    QCOMPARE(f.events().count(UpdaterEvent::UPDATE_STARTED), 2); // one per folder
    QCOMPARE(f.events().count(UpdaterEvent::UPDATE_COMPLETED), 1);
    QCOMPARE(popup->text("message_txt"), QString("The catalogue is up to date."));
    QVERIFY(QFile::exists(f.storageFile("f1/big.jpg")));
    QVERIFY(QFile::exists(f.storageFile("f2/half.jpg")));
    // It rose, never past 100.
    QVERIFY(!_shown.isEmpty());
    int last = 0;
    for (const QString &text : std::as_const(_shown)) {
        QVERIFY2(text.endsWith('%'), qPrintable(text));
        const int percent = text.chopped(1).toInt();
        // Equal neighbours are allowed, since several progress events can round to the same
        // percentage; only a step back is an error.
        QVERIFY(percent >= last && percent <= 100);
        last = percent;
    }
    // Everything arrived, so there is little to read and the short delay applies.
    QVERIFY(closesAfter(UpdatePopup::SHORT_CLOSE_MS));
}

// Three files of one byte make the fractions exact and show how they are rounded: 33.3 becomes 34
// and 66.7 becomes 67, so percentages are rounded up.
void TestUpdatePopupFlow::percentAfterOneOfThreeFiles()
{
    UpdateFixture f;
    serve(f, "f1/a.jpg", 1, 1);
    serve(f, "f2/b.jpg", 1, 2);
    serve(f, "f3/c.jpg", 1, 3);
    QVERIFY(f.startServer());
    open(f);
    f.manager()->checkForUpdate(true);
    QVERIFY(f.sendComparison());
    QVERIFY(waitForState(UpdatePopup::PROMPT));
    QCOMPARE(tap("continue_btn"), QString());
    QVERIFY(waitForState(UpdatePopup::COMPLETED));
    // 1 byte written out of 3.
    QVERIFY(!_shown.isEmpty());
    QCOMPARE(_shown.first(), QString("34%"));
    QVERIFY(_shown.contains("67%"));
}

void TestUpdatePopupFlow::failedFilesAreNamed()
{
    UpdateFixture f;
    serve(f, "f1/a.jpg", 3000, 1);
    serve(f, "f2/b.jpg", 3000, 2);
    serve(f, "f2/c.jpg", 3000, 3);
    // Makes the server answer 500 for everything in f2, so one file arrives and two fail.
    QVERIFY(f.startServer({"--fault-status", "500:/app/2014/f2/*"}));
    open(f);
    f.manager()->checkForUpdate(true);
    QVERIFY(f.sendComparison());
    QVERIFY(waitForState(UpdatePopup::PROMPT));
    QCOMPARE(tap("continue_btn"), QString());
    // Failed files do not turn the update into an error: the dialog still ends as completed and
    // tells the failures in its message.
    QVERIFY(waitForState(UpdatePopup::COMPLETED));
    QCOMPARE(_popup->text("message_txt"),
             QString("2 files could not be downloaded; they will be tried again at the next "
                     "check."));
    // Time to read it.
    QVERIFY(closesAfter(UpdatePopup::LONG_CLOSE_MS));
}

// The dialog is opened on the offer of a whole update, then the manager asks about one file. Text
// and continue button must both switch to the newer question, although the state remains the
// prompt.
void TestUpdatePopupFlow::singleFileFollowsTheLatestPrompt()
{
    UpdateFixture f;
    f.setLastUpdate(Clock::now() - 86400000);
    serve(f, "videos/clip.mp4", 200000, 5);
    QVERIFY(f.startServer());
    // Opened by a content offer, then a screen asks for one file.
    UpdatePopup *popup = open(f, UpdaterEvent::UPDATE_ALERT);
    QVERIFY(f.manager()->downloadFile(f.serverUrl("videos/clip.mp4")));
    QCOMPARE(popup->state(), UpdatePopup::PROMPT);
    QCOMPARE(popup->text("update_dialog_txt"), UpdatePopupText::singleFileText());

    f.events().clear();
    QCOMPARE(tap("continue_btn"), QString());
    tap("continue_btn");
    // The state changes within the tap itself, so no waiting is needed here, and the second tap
    // finds no prompt left to answer.
    QCOMPARE(popup->state(), UpdatePopup::UPDATING);
    QCOMPARE(popup->text("title_txt"), QString("Downloading the file"));
    QVERIFY(waitForState(UpdatePopup::COMPLETED));
    QCOMPARE(f.events().count(UpdaterEvent::UPDATE_STARTED), 1);
    // Compares the stored file with the served one by hash, so a truncated or mixed-up download
    // would show.
    QCOMPARE(UpdateFixture::sha256Of(f.storageFile("videos/clip.mp4")),
             UpdateFixture::sha256Of(f.server().pathOf("videos/clip.mp4")));
    QVERIFY(closesAfter(UpdatePopup::SHORT_CLOSE_MS));
}

// The request puts the dialog straight from checking into the prompt, which is why continue can be
// tapped without waiting. The 404 comes only once the download runs.
void TestUpdatePopupFlow::failedSingleFileSaysWhy()
{
    UpdateFixture f;
    serve(f, "videos/clip.mp4", 2000, 5);
    QVERIFY(f.startServer({"--fault-status", "404:/app/2014/videos/*"}));
    UpdatePopup *popup = open(f, UpdaterEvent::UPDATE_CHECKING);
    QVERIFY(f.manager()->downloadFile(f.serverUrl("videos/clip.mp4")));
    QCOMPARE(tap("continue_btn"), QString());
    QVERIFY(waitForState(UpdatePopup::IO_ERROR));
    QCOMPARE(popup->text("title_txt"), QString("Download failed"));
    QCOMPARE(popup->text("message_txt"),
             QString("The file could not be downloaded. Please try again when you are online."));
    QVERIFY(closesAfter(UpdatePopup::LONG_CLOSE_MS));
}

// Storage is given a file system of 256 KB, which cannot hold the 400000 bytes on offer. Mounting
// needs privileges, so the test is skipped where they are missing.
void TestUpdatePopupFlow::tooLittleSpaceIsSaidPlainly()
{
    UpdateFixture f;
    // The content folder of storage on a small file system of its own.
    const QString root = f.sandbox().storageDir() + "/app/2014";
    QDir().mkpath(root);
    if (::mount("tmpfs", QFile::encodeName(root).constData(), "tmpfs", 0, "size=256k") != 0)
        QSKIP("mounting a small tmpfs needs privileges this run does not have");
    // Runs on each way out of the test, failed checks included. It is declared after the fixture
    // and so runs before the fixture is destroyed: first the dialog, then the manager, then the
    // mount. MNT_DETACH takes the mount away even if something in it is still open.
    const auto unmount = qScopeGuard([&] {
        delete _popup;
        UpdateManager::destroyInstance();
        ::umount2(QFile::encodeName(root).constData(), MNT_DETACH);
    });
    serve(f, "f1/a.mp4", 400000, 1);
    QVERIFY(f.startServer());
    UpdatePopup *popup = open(f);
    f.manager()->checkForUpdate(true);
    QVERIFY(f.sendComparison());
    QVERIFY(waitForState(UpdatePopup::PROMPT));
    QVERIFY(f.waitIdle());
    QCOMPARE(tap("continue_btn"), QString());
    // Read directly after the tap: the space is checked before any download begins.
    QCOMPARE(popup->state(), UpdatePopup::IO_ERROR);
    QCOMPARE(popup->text("title_txt"), QString("Update stopped"));
    const QString message = popup->text("message_txt");
    // 400000 / 1048576 is 0.38, shown with one decimal as 0.4. The free space depends on what the
    // file system keeps for itself, so only its leading 0. is fixed.
    QVERIFY2(message.startsWith("Not enough free space: 0.4 MB needed, 0.") &&
                 message.endsWith(" MB free."),
             qPrintable(message));
    QVERIFY(closesAfter(UpdatePopup::LONG_CLOSE_MS));
}

void TestUpdatePopupFlow::serverSilent()
{
    UpdateFixture f; // nothing listens at the server address
    UpdatePopup *popup = open(f);
    f.manager()->checkForUpdate(true);
    // The version request fails at once (and passes the gate); the comparison after it
    // fails too, which changes nothing; the time-out ten seconds later does.
    QTest::qWait(300);
    // The manager waits on Clock, while the failing requests need real time; hence the short real
    // wait first and the jump after it.
    Clock::advance(UpdateManager::COMPARISON_DELAY_MS);
    QVERIFY(f.waitForEvent(UpdaterEvent::UPDATE_FAILED));
    QCOMPARE(popup->state(), UpdatePopup::CHECKING);
    // A second jump is needed because the failure alone leaves the dialog checking; only the
    // time-out ends it.
    Clock::advance(UpdateManager::COMPARISON_TIMEOUT_MS);
    QVERIFY(waitForState(UpdatePopup::IO_ERROR));
    QCOMPARE(popup->text("title_txt"), QString("No answer from the server"));
    QVERIFY(closesAfter(UpdatePopup::LONG_CLOSE_MS));
}

// The server asks for major version 2, and the alert comes from the version request alone: no
// comparison is sent in this test.
void TestUpdatePopupFlow::newerApplicationRequired()
{
    UpdateFixture f;
    serve(f, "f1/a.jpg", 100, 1);
    QVERIFY(f.startServer({"--major-version-required", "2"}));
    UpdatePopup *popup = open(f);
    f.manager()->checkForUpdate(true);
    QVERIFY(waitForState(UpdatePopup::APP_UPDATE));
    // It lasts until the user leaves it: nothing closes it.
    Clock::advance(60000);
    step(UpdatePopup::FADE_MS);
    QCOMPARE(popup->state(), UpdatePopup::APP_UPDATE);
    // Hiding is the one way out that is offered; there is no button to continue.
    QCOMPARE(popup->buttonsOnShow(), QStringList{"hide_btn"});
    QCOMPARE(tap("hide_btn"), QString());
    step(UpdatePopup::FADE_MS);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(_popup.isNull());
}

QTEST_MAIN(TestUpdatePopupFlow)
#include "tst_updatepopupflow.moc"
