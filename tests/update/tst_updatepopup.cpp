/*
 * Checks the update dialog from outside: two tests compare text helpers against tables, and the
 * others put a dialog on a stage shared by the whole run, raise updater events or tap its buttons,
 * and read back state, texts, buttons and closing. Two separate hands move time: Clock::advance
 * runs the closing timers, while step() drives the fades through the animation driver, so a full
 * close needs the first and then the second. The fixture with its manager is renewed around each
 * test function and each data row, and the dialog of that row has to go before it.
 */
#include "core/scriptcommands.h"
#include "platform/stage.h"
#include "toolkit/manualanimationdriver.h"
#include "update/updatepopup.h"
#include "update/updatepopupscript.h"
#include "update/updatepopuptext.h"
#include "updatefixture.h"

#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QPointer>
#include <QSignalSpy>

// The update dialog driven by raised updater events, with the real update manager behind
// its buttons (no server: nothing it starts gets an answer). Time is manual for the
// closing timers and for the fades.
class TestUpdatePopup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void megabytes_data();
    void megabytes();
    void failureText_data();
    void failureText();
    void percentText_data();
    void percentText();

    void opensInTheStateOfItsEvent_data();
    void opensInTheStateOfItsEvent();
    void eventTable_data();
    void eventTable();
    void checkingDuringIoErrorKeepsThePendingClose();
    void waitingStatesCancelAPendingClose_data();
    void waitingStatesCancelAPendingClose();
    void closeOnThePromptPutsTheOfferOff();
    void hideAndOkLeaveTheWorkRunning_data();
    void hideAndOkLeaveTheWorkRunning();
    void timersDieWithTheirDialog();
    void fadesInAndBlocksTheScreen();
    void scriptCommands();

private:
    // Opens a dialog the way the tests need it: the type is set before the item joins the stage,
    // and the whole fade-in is run out, so the caller gets a fully visible dialog. The position, x
    // 512 - 306 = 206, is in the coordinates of the 1024 x 768 stage. The raw pointer is good only
    // until the dialog closes; _popup is the one that turns null.
    UpdatePopup *open(const QString &type)
    {
        auto *popup = new UpdatePopup(_f->manager());
        popup->setUpdateType(type);
        popup->setPos(1024 / 2 - 306, 200);
        popup->setParentItem(_stage->top());
        _popup = popup;
        step(UpdatePopup::FADE_MS);
        return popup;
    }
    void step(int ms) { _driver->advanceBy(ms); }
    // The dialog has left the display and been deleted.
    bool gone()
    {
        // deleteLater() only posts an event, and no event loop runs between the steps of a test.
        // Delivering the deferred deletes here lets the QPointer tell a deleted dialog from one
        // still fading.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return _popup.isNull();
    }
    // Taps through the view, as a user would, so anything lying over the button counts. Returns an
    // empty string when the tap arrived, otherwise the reason it did not.
    QString tap(const QString &button)
    {
        return ScriptCommands::tapItem(_stage->view(), _popup->button(button), button);
    }

    Stage *_stage = nullptr;
    ManualAnimationDriver *_driver = nullptr;
    std::unique_ptr<UpdateFixture> _f;
    // Becomes null by itself when the dialog deletes itself, which is what gone() reads and what
    // makes the delete in cleanup() harmless afterwards.
    QPointer<UpdatePopup> _popup;
};

void TestUpdatePopup::initTestCase()
{
    _driver = new ManualAnimationDriver;
    _stage = new Stage(QSize(1024, 768));
    _stage->setTickerRunning(false);
    _stage->createView()->show();
    // The taps go through this view, so the tests wait until its window is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(_stage->view()));
}

// Undoes initTestCase() in reverse: the stage goes while the driver still exists.
void TestUpdatePopup::cleanupTestCase()
{
    delete _stage;
    delete _driver;
}

void TestUpdatePopup::init()
{
    _f = std::make_unique<UpdateFixture>();
}

void TestUpdatePopup::cleanup()
{
    // The dialog was built on the manager of the fixture, so it is deleted first. If it has closed
    // by itself the pointer is null and the delete does nothing.
    delete _popup;
    _f.reset();
}

// The rows pin the rounding to three decimals, the dropping of trailing zeros and the limits at
// both ends.
void TestUpdatePopup::megabytes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    const qint64 mb = 1048576;
    QTest::newRow("nothing") << qint64(0) << "0";
    QTest::newRow("one byte") << qint64(1) << "0";
    // 524 / 1048576 is 0.0004997 and rounds to 0.000, shown as 0; one byte more gives 0.0005007
    // and rounds to 0.001. The rows with one whole MB repeat the same border above 1.
    QTest::newRow("just under half a thousandth") << qint64(524) << "0";
    QTest::newRow("just over half a thousandth") << qint64(525) << "0.001";
    QTest::newRow("one MB") << mb << "1";
    QTest::newRow("one MB and less than half a thousandth") << mb + 524 << "1";
    QTest::newRow("one MB and more than half a thousandth") << mb + 525 << "1.001";
    QTest::newRow("one and a half") << qint64(1572864) << "1.5";
    QTest::newRow("trailing zero dropped") << mb * 5 / 4 << "1.25";
    // 1234567890 / 1048576 is 1177.37566, so the third decimal is rounded up and not cut off.
    QTest::newRow("three decimals") << qint64(1234567890) << "1177.376";
    // 1.9999 MB rounds to 2.000, and then the decimals have to vanish together with the point.
    QTest::newRow("rounds up into the next whole") << mb * 2 - 100 << "2";
    // Far beyond 32 bits, and a figure of seven digits: it must come out in full, without an
    // exponent. The product is computed in 64 bits because mb comes first.
    QTest::newRow("five terabytes") << mb * 5 * 1024 * 1024 << "5242880";
    QTest::newRow("negative counts as nothing") << qint64(-5) << "0";
}

void TestUpdatePopup::megabytes()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(UpdatePopupText::megabytes(bytes), text);
}

void TestUpdatePopup::failureText_data()
{
    QTest::addColumn<qint64>("lastUpdate"); // -1: none stored
    QTest::addColumn<QString>("firstLine");
    // Builds the time stamp from local time, as the text is expected to show a local date. The
    // hours 0 and 23 matter: read as UTC, midnight of December 1 would fall on November 30 east of
    // Greenwich, and 23:00 on July 4 would become July 5 a little to the west.
    const auto at = [](int y, int m, int d, int h) {
        return QDateTime(QDate(y, m, d), QTime(h, 0)).toMSecsSinceEpoch();
    };
    QTest::newRow("March 11, 2016")
        << at(2016, 3, 11, 12) << "Corvella has been unable to update since March 11, 2016.";
    QTest::newRow("day without leading zero")
        << at(2020, 12, 1, 0) << "Corvella has been unable to update since December 1, 2020.";
    QTest::newRow("late evening, local time")
        << at(2019, 7, 4, 23) << "Corvella has been unable to update since July 4, 2019.";
    QTest::newRow("no update ever ran") << qint64(-1) << "Corvella has been unable to update.";
    QTest::newRow("zero is no date") << qint64(0) << "Corvella has been unable to update.";
    // Three days in milliseconds, 259200000, is January 4, 1970. Such a small value is taken for a
    // missing date and not printed.
    QTest::newRow("a 1970 time is no date")
        << qint64(86400000 * 3) << "Corvella has been unable to update.";
}

// Checks the wording twice: from the helper directly, then from a dialog that has to find the same
// time in the store.
void TestUpdatePopup::failureText()
{
    QFETCH(qint64, lastUpdate);
    QFETCH(QString, firstLine);
    // Only the -1 of the table becomes an empty optional. Zero stays a stored value, so that its
    // row tests the refusal of a real 0.
    const std::optional<qint64> last =
        lastUpdate < 0 ? std::nullopt : std::optional<qint64>(lastUpdate);
    QCOMPARE(UpdatePopupText::failureText(last),
             firstLine + "\nYou can check for updates manually via the Info page once you are "
                         "online.");

    // The dialog opened on "update_failed" shows it from the stored lastUpdate.
    if (last)
        _f->setLastUpdate(*last);
    UpdatePopup *popup = open(UpdaterEvent::UPDATE_FAILED);
    QCOMPARE(popup->state(), UpdatePopup::FAILED);
    // The helper was compared with the literal text above, so here it can serve as the expected
    // value.
    QCOMPARE(popup->text("update_failed_txt"), UpdatePopupText::failureText(last));
}

void TestUpdatePopup::percentText_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("text");
    QTest::newRow("34") << 34 << "34%";
    QTest::newRow("0") << 0 << "0%";
    // Values outside 0 to 100 are clamped: 130 shows as 100% and -4 as 0%.
    QTest::newRow("never past 100") << 130 << "100%";
    QTest::newRow("never below 0") << -4 << "0%";
}

void TestUpdatePopup::percentText()
{
    QFETCH(int, percent);
    QFETCH(QString, text);
    QCOMPARE(UpdatePopupText::percentText(percent), text);
}

// An empty field name means that the row has no text to compare. The buttons are listed in the
// order in which the dialog reports them.
void TestUpdatePopup::opensInTheStateOfItsEvent_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("update_checking") << UpdaterEvent::UPDATE_CHECKING << UpdatePopup::CHECKING << ""
                                     << "" << QStringList{"hide_btn"};
    // No comparison with a server has taken place in this test, so the total in the offer is 0 MB.
    QTest::newRow("update_alert")
        << UpdaterEvent::UPDATE_ALERT << UpdatePopup::PROMPT << "update_dialog_txt"
        << "Corvella has found updated content.\nTotal Update Size - 0 MB\nClick Continue if you "
           "would like to download."
        << QStringList{"close_btn", "continue_btn"};
    QTest::newRow("update_file")
        << UpdaterEvent::UPDATE_FILE << UpdatePopup::PROMPT << "update_dialog_txt"
        << "Corvella requires this content to be downloaded.\n(Once downloaded it will be "
           "available permanently.)\n Click Continue if you would like to download."
        << QStringList{"close_btn", "continue_btn"};
    QTest::newRow("update_app_alert")
        << UpdaterEvent::UPDATE_APP_ALERT << UpdatePopup::APP_UPDATE << ""
        << "" << QStringList{"hide_btn"};
    // The fixture starts without a stored last update, hence the first line without a date.
    QTest::newRow("update_failed")
        << UpdaterEvent::UPDATE_FAILED << UpdatePopup::FAILED << "update_failed_txt"
        << "Corvella has been unable to update.\nYou can check for updates manually via the Info "
           "page once you are online."
        << QStringList{"ok_btn"};
    QTest::newRow("opened again on a download")
        << UpdaterEvent::UPDATE_STARTED << UpdatePopup::UPDATING << ""
        << "" << QStringList{"hide_btn"};
}

void TestUpdatePopup::opensInTheStateOfItsEvent()
{
    QFETCH(QString, type);
    QFETCH(QString, state);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QStringList, buttons);
    UpdatePopup *popup = open(type);
    QCOMPARE(popup->state(), state);
    if (!field.isEmpty())
        QCOMPARE(popup->text(field), text);
    QCOMPARE(popup->buttonsOnShow(), buttons);
    QVERIFY(!popup->text("title_txt").isEmpty());
    // No state entered on opening may set up a close; closing comes only from later events.
    QVERIFY(!popup->closePending());
}

// Each row opens the dialog on one event, raises the listed ones in order and names the state that
// must remain. The last column is the delay in Clock milliseconds before the dialog starts to
// close by itself.
void TestUpdatePopup::eventTable_data()
{
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("closesAfter"); // -1: stays open
    using E = UpdaterEvent;
    using P = UpdatePopup;
    QTest::newRow("nothing new") << E::UPDATE_CHECKING << QStringList{E::NO_UPDATE} << P::NO_UPDATES
                                 << 1000;
    // The failure leaves the dialog in the checking state; it is the time-out after it that
    // changes the state and sets up the close, 3000 ms later.
    QTest::newRow("server silent")
        << E::UPDATE_CHECKING << QStringList{E::UPDATE_FAILED, E::UPDATE_IO_ERROR} << P::IO_ERROR
        << 3000;
    QTest::newRow("failure changes nothing")
        << E::UPDATE_CHECKING << QStringList{E::UPDATE_FAILED} << P::CHECKING << -1;
    QTest::newRow("failed, then the time-out")
        << E::UPDATE_FAILED << QStringList{E::UPDATE_IO_ERROR} << P::IO_ERROR << 3000;
    QTest::newRow("refresh ends the check")
        << E::UPDATE_CHECKING << QStringList{E::UPDATE_COMPLETED} << P::COMPLETED << 1000;
    // The offer must outlive a completion that arrives while the user is still deciding, otherwise
    // the prompt would vanish after a second.
    QTest::newRow("completion during the prompt is ignored")
        << E::UPDATE_CHECKING << QStringList{E::UPDATE_ALERT, E::UPDATE_COMPLETED} << P::PROMPT
        << -1;
    QTest::newRow("offer, continue, done") << E::UPDATE_ALERT
                                           << QStringList{E::UPDATE_STARTED, E::UPDATE_PROGRESS,
                                                          E::UPDATE_PROGRESS, E::UPDATE_COMPLETED}
                                           << P::COMPLETED << 1000;
    // No start event is needed first: progress alone brings the dialog into the updating state.
    QTest::newRow("progress enters updating")
        << E::UPDATE_CHECKING << QStringList{E::UPDATE_PROGRESS} << P::UPDATING << -1;
    QTest::newRow("app alert") << E::UPDATE_CHECKING << QStringList{E::UPDATE_APP_ALERT}
                               << P::APP_UPDATE << -1;
    QTest::newRow("database events are not the dialog's")
        << E::UPDATE_CHECKING << QStringList{E::DATABASE_UPDATE} << P::CHECKING << -1;
    QTest::newRow("a new check after a failure")
        << E::UPDATE_FAILED << QStringList{E::UPDATE_CHECKING} << P::CHECKING << -1;
}

void TestUpdatePopup::eventTable()
{
    QFETCH(QString, opening);
    QFETCH(QStringList, events);
    QFETCH(QString, state);
    QFETCH(int, closesAfter);
    UpdatePopup *popup = open(opening);
    for (const QString &event : events)
        UpdaterEvent::raise(event);
    QCOMPARE(popup->state(), state);
    if (closesAfter < 0) {
        // More than three times the longest delay in the table, followed by a full fade. A close
        // set up by mistake would have run to its end and the dialog would be gone.
        Clock::advance(10000);
        step(UpdatePopup::FADE_MS);
        QVERIFY(!gone());
        QCOMPARE(popup->state(), state);
        return;
    }
    // Stops one millisecond short and then takes the last one, so the delay is proved exactly: for
    // 3000 the dialog is still open at 2999 and closing at 3000.
    Clock::advance(closesAfter - 1);
    QVERIFY(!popup->isClosing());
    Clock::advance(1);
    QVERIFY(popup->isClosing());
    // Closing: events are not heard any more, and the fade ends with the dialog gone.
    UpdaterEvent::raise(UpdaterEvent::UPDATE_ALERT);
    QCOMPARE(popup->state(), state);
    // The fade is split as well, 400 ms and then 100 ms, to show that the dialog is deleted at the
    // end of the fade and not at its start.
    step(UpdatePopup::FADE_MS - 100);
    QVERIFY(!gone());
    step(100);
    QVERIFY(gone());
}

// Entering the checking state does not touch a close that is already set up. The original 3000 ms
// go on counting: 1000 before the new check, then 1999 and 1 make the full delay.
void TestUpdatePopup::checkingDuringIoErrorKeepsThePendingClose()
{
    UpdatePopup *popup = open(UpdaterEvent::UPDATE_CHECKING);
    UpdaterEvent::raise(UpdaterEvent::UPDATE_IO_ERROR);
    Clock::advance(1000);
    UpdaterEvent::raise(UpdaterEvent::UPDATE_CHECKING);
    QCOMPARE(popup->state(), UpdatePopup::CHECKING);
    QVERIFY(popup->closePending());
    Clock::advance(1999);
    QVERIFY(!popup->isClosing());
    Clock::advance(1);
    QVERIFY(popup->isClosing());
    step(UpdatePopup::FADE_MS);
    QVERIFY(gone());
}

// Counterpart to the checking state, which keeps a pending close: the prompt, the application
// alert and the updating state wait for the user or for the work, so they must drop it.
void TestUpdatePopup::waitingStatesCancelAPendingClose_data()
{
    QTest::addColumn<QString>("first");  // sets up a close
    QTest::addColumn<QString>("second"); // enters a state that waits
    QTest::addColumn<QString>("state");
    using E = UpdaterEvent;
    // On a first start the refresh can end the check just before the reply's offer.
    QTest::newRow("offer after the refresh ended the check")
        << E::UPDATE_COMPLETED << E::UPDATE_ALERT << UpdatePopup::PROMPT;
    QTest::newRow("single file after nothing new")
        << E::NO_UPDATE << E::UPDATE_FILE << UpdatePopup::PROMPT;
    QTest::newRow("app alert after a time-out")
        << E::UPDATE_IO_ERROR << E::UPDATE_APP_ALERT << UpdatePopup::APP_UPDATE;
    QTest::newRow("downloads after a completion")
        << E::UPDATE_COMPLETED << E::UPDATE_STARTED << UpdatePopup::UPDATING;
    QTest::newRow("progress after a completion")
        << E::UPDATE_COMPLETED << E::UPDATE_PROGRESS << UpdatePopup::UPDATING;
}

void TestUpdatePopup::waitingStatesCancelAPendingClose()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, state);
    UpdatePopup *popup = open(UpdaterEvent::UPDATE_CHECKING);
    UpdaterEvent::raise(first);
    QVERIFY(popup->closePending());
    // Half of the shortest delay, so the close is still pending when the second event comes.
    Clock::advance(500);
    UpdaterEvent::raise(second);
    QCOMPARE(popup->state(), state);
    QVERIFY(!popup->closePending());
    // Well past the time at which the cancelled close would have fired.
    Clock::advance(10000);
    step(UpdatePopup::FADE_MS);
    QVERIFY(!gone());
    QCOMPARE(popup->state(), state);
}

// Closing the prompt is an answer to the offer, unlike hiding: it stores a time and raises the
// completion event, and the dialog then fades without changing its state.
void TestUpdatePopup::closeOnThePromptPutsTheOfferOff()
{
    UpdatePopup *popup = open(UpdaterEvent::UPDATE_ALERT);
    QSignalSpy closing(popup, &UpdatePopup::closing);
    QVERIFY(!_f->lastUpdate());
    // Opening may have left events in the record; cleared, it holds just what the tap causes.
    _f->events().clear();

    QCOMPARE(tap("close_btn"), QString());
    // The offer is put off (no postponement is set: now) and the update counts as over.
    QCOMPARE(_f->lastUpdate(), std::optional(Clock::now()));
    QCOMPARE(_f->events(), QStringList{UpdaterEvent::UPDATE_COMPLETED});
    QCOMPARE(closing.count(), 1);
    QCOMPARE(popup->state(), UpdatePopup::PROMPT);
    // The buttons are off from the moment the fade begins, so a second answer cannot be given.
    QVERIFY(popup->buttonsOnShow().isEmpty());
    step(400);
    QVERIFY(!gone());
    step(100);
    QVERIFY(gone());
}

// The four states that are left with hide or ok. In contrast to close on the prompt, no event may
// follow.
void TestUpdatePopup::hideAndOkLeaveTheWorkRunning_data()
{
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QString>("button");
    QTest::newRow("hide while checking") << UpdaterEvent::UPDATE_CHECKING << "hide_btn";
    QTest::newRow("hide while updating") << UpdaterEvent::UPDATE_STARTED << "hide_btn";
    QTest::newRow("way out of the app alert") << UpdaterEvent::UPDATE_APP_ALERT << "hide_btn";
    QTest::newRow("ok on the failure") << UpdaterEvent::UPDATE_FAILED << "ok_btn";
}

void TestUpdatePopup::hideAndOkLeaveTheWorkRunning()
{
    QFETCH(QString, opening);
    QFETCH(QString, button);
    UpdatePopup *popup = open(opening);
    const QString shown = popup->state();
    QSignalSpy hidden(popup, &UpdatePopup::hiddenByUser);
    _f->events().clear();
    // Moves the clock away from the moment of opening, so the stored time can match only if it was
    // taken at the tap.
    Clock::advance(1234);

    QCOMPARE(tap(button), QString());
    QCOMPARE(_f->lastUpdate(), std::optional(Clock::now()));
    QVERIFY(_f->events().isEmpty());
    QCOMPARE(hidden.count(), 1);
    // The signal carries the state that the user dismissed.
    QCOMPARE(hidden.first().first().toString(), shown);
    // A second tap during the fade does nothing more.
    tap(button);
    // The result of the second tap is not looked at, since the button may be refused or ignored;
    // what counts is that the signal is not sent again.
    QCOMPARE(hidden.count(), 1);
    step(UpdatePopup::FADE_MS);
    QVERIFY(gone());
}

// A timer set up by one dialog must neither outlive it nor reach the next one. The close was due
// 3000 ms after the time-out event, so 2000 ms are left when the first dialog is hidden.
void TestUpdatePopup::timersDieWithTheirDialog()
{
    // The first dialog sets up its close and keeps it into a new check; then the user
    // hides it.
    UpdatePopup *first = open(UpdaterEvent::UPDATE_CHECKING);
    UpdaterEvent::raise(UpdaterEvent::UPDATE_IO_ERROR);
    UpdaterEvent::raise(UpdaterEvent::UPDATE_CHECKING);
    QVERIFY(first->closePending());
    Clock::advance(1000);
    QCOMPARE(tap("hide_btn"), QString());
    step(UpdatePopup::FADE_MS);
    QVERIFY(gone());

    // A later dialog lives past the first one's time.
    UpdatePopup *second = open(UpdaterEvent::UPDATE_ALERT);
    // More than the 2000 ms that the first dialog had left, so a surviving timer would have fired
    // by now.
    Clock::advance(5000);
    step(UpdatePopup::FADE_MS);
    QVERIFY(!gone());
    QCOMPARE(second->state(), UpdatePopup::PROMPT);
    QVERIFY(!second->isClosing());
}

// Builds the dialog by hand, because open() would already run the fade-in that is measured here.
// No type is set either, which shows that checking is the state a dialog starts with.
void TestUpdatePopup::fadesInAndBlocksTheScreen()
{
    // Something tappable under the dialog, in the application's layer.
    class Target : public QGraphicsRectItem
    {
    public:
        using QGraphicsRectItem::QGraphicsRectItem;
        int presses = 0;

    protected:
        void mousePressEvent(QGraphicsSceneMouseEvent *) override { ++presses; }
    };
    auto *target = new Target(QRectF(0, 0, 80, 80), _stage->root());
    // Left of the dialog, whose origin is at x 206, so the tap is held back by the blocker around
    // it and not by the dialog's own surface.
    target->setPos(20, 600);

    auto *popup = new UpdatePopup(_f->manager());
    popup->setPos(1024 / 2 - 306, 200);
    popup->setParentItem(_stage->top());
    _popup = popup;
    QCOMPARE(popup->opacity(), 0.0);
    step(250);
    // Halfway through the fade only a range is checked, which leaves the shape of the curve open.
    QVERIFY(popup->opacity() > 0.2 && popup->opacity() < 1.0);
    step(250);
    QCOMPARE(popup->opacity(), 1.0);
    QCOMPARE(popup->state(), UpdatePopup::CHECKING);

    const QString error = ScriptCommands::tapItem(_stage->view(), target, "the target");
    QVERIFY2(error.contains("StageBlocker covers it"), qPrintable(error));
    QCOMPARE(target->presses, 0);

    // Once the dialog is dismissed the same tap arrives, while it fades and after.
    QCOMPARE(tap("hide_btn"), QString());
    QCOMPARE(ScriptCommands::tapItem(_stage->view(), target, "the target"), QString());
    QCOMPARE(target->presses, 1);
    step(UpdatePopup::FADE_MS);
    QVERIFY(gone());
    QCOMPARE(ScriptCommands::tapItem(_stage->view(), target, "the target"), QString());
    QCOMPARE(target->presses, 2);
    // The stage is kept for the following tests, so the target has to be taken off it here.
    delete target;
}

void TestUpdatePopup::scriptCommands()
{
    // The function is asked anew for each command and reads _popup at that time, so a dialog
    // opened after this call is found too. It returns null while the dialog closes.
    UpdatePopupScript::install(
        [this] { return _popup && !_popup->isClosing() ? _popup.data() : nullptr; });
    // Runs one command and returns its error, empty on success. The command has to report before
    // the call returns, because the callback writes to a local; otherwise the result stays at the
    // marker text, which matches none of the expectations.
    const auto run = [](const QString &name, const QStringList &args) {
        QString result = "<not done>";
        ScriptCommands::find(name)(args, [&result](const QString &error) { result = error; });
        return result;
    };
    QVERIFY(run("dialog", {"close"}).contains("no update dialog is open"));
    // An unknown word is answered with the list of accepted ones even though no dialog is open.
    QVERIFY(run("dialog", {"later"}).contains("continue, close, hide or ok"));

    open(UpdaterEvent::UPDATE_CHECKING);
    const QString noOk = run("dialog", {"ok"});
    // The message names the state and the buttons that are on show, which tells a script author
    // what could have been tapped.
    QVERIFY2(noOk.contains("(checking) has no ok button on show; it shows hide_btn"),
             qPrintable(noOk));
    UpdaterEvent::raise(UpdaterEvent::UPDATE_ALERT);
    // The state is already reached, so the wait reports at once and the 100 ms are not used up.
    QCOMPARE(run("wait-dialog", {"prompt", "100"}), QString());
    QCOMPARE(run("dialog", {"close"}), QString());
    QVERIFY(_popup->isClosing());
    // A closing dialog counts as gone for scripts.
    QCOMPARE(run("wait-dialog", {"none", "100"}), QString());
    QVERIFY(run("dialog", {"hide"}).contains("no update dialog is open"));
}

QTEST_MAIN(TestUpdatePopup)
#include "tst_updatepopup.moc"
