/*
 * Runs the search screen from script commands and times its searches. A command that acts on the
 * screen gets the panel from shownPanel(), notes the number of the last search, works the control
 * and lets waitForAnswer() compare the numbers to see whether there is an answer to wait for. Each
 * command ends by calling done, with an empty text for success or a message for an error. The
 * panel comes from setPanel(), which also attaches a new timer object to it; both are held by
 * guarded pointers that turn null when the objects are deleted.
 */
#include "catalogue/searchscript.h"

#include "catalogue/minmaxslider.h"
#include "catalogue/searchclearbutton.h"
#include "catalogue/searchdropdown.h"
#include "catalogue/searchkeywordfield.h"
#include "catalogue/searchpanel.h"
#include "core/nextpainttimer.h"
#include "core/scriptcommands.h"
#include "platform/stage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace SearchScript {

namespace {

// The longest wait for an answer; the error message divides it by 1000 and so reads 30 s.
constexpr int ANSWER_TIMEOUT_MS = 30000;

// Times the searches of the screen: from each start to its first rows back on the UI
// thread, to those rows in place, to the end of the first paint of the view after that,
// and to the whole answer in place.
class SearchTimes : public QObject
{
public:
    // A child of the panel, so it is deleted with it and its connections end there.
    explicit SearchTimes(SearchPanel *panel) : QObject(panel)
    {
        // Every figure goes back to -1 at a start, so a report cannot mix the times of two
        // searches.
        connect(panel, &SearchPanel::searchStarted, this, [this](quint64 id) {
            _id = id;
            _rows = -1;
            _queryMs = _shownMs = _wholeMs = -1;
            // The paint timer is handed this same clock by watch(), so it is reset before the
            // clock starts again from zero.
            _paint.reset();
            _clock.start();
        });
        connect(panel, &SearchPanel::rowsArrived, this, [this](quint64 id) {
            // Signals carry the number of their search; one from an earlier search that arrives
            // after a newer start is ignored.
            if (id == _id)
                _queryMs = _clock.nsecsElapsed() / 1e6;
        });
        connect(panel, &SearchPanel::firstRowsShown, this, [this](quint64 id) {
            if (id != _id)
                return;
            _shownMs = _clock.nsecsElapsed() / 1e6;
            // Watching starts only once the tiles are in place, so a paint that happened earlier
            // in the search is not taken for the one that shows them.
            _paint.watch(&_clock);
        });
        connect(panel, &SearchPanel::searchAnswered, this, [this](quint64 id, int rows) {
            if (id != _id)
                return;
            _rows = rows;
            _wholeMs = _clock.nsecsElapsed() / 1e6;
        });
    }

    QString report() const
    {
        // Nothing has started while _id is 0, and _wholeMs stays negative until the latest search
        // has answered, so the report is also empty while a search is under way.
        if (_id == 0 || _wholeMs < 0)
            return {};
        return QStringLiteral("search-times: rows %1 query %2 ms shown %3 ms drawn %4 ms "
                              "whole %5 ms")
            .arg(_rows)
            .arg(_queryMs, 0, 'f', 2)
            .arg(_shownMs, 0, 'f', 2)
            .arg(_paint.ms(), 0, 'f', 2)
            .arg(_wholeMs, 0, 'f', 2);
    }

private:
    QElapsedTimer _clock;
    NextPaintTimer _paint;
    quint64 _id = 0;
    int _rows = -1;
    double _queryMs = -1; // the first rows are back on the UI thread
    double _shownMs = -1; // their tiles are in place
    double _wholeMs = -1; // every row is in place
};

QPointer<SearchPanel> g_panel;
QPointer<SearchTimes> g_times;

// Returns null and fills in error when there is no panel or it is off the stage; error must point
// to a string.
SearchPanel *shownPanel(QString *error)
{
    SearchPanel *screen = g_panel;
    if (!screen || !screen->isOnStage()) {
        *error = QStringLiteral("the search screen is not shown");
        return nullptr;
    }
    return screen;
}

// Ends done once the screen's listing has settled: its first listing, every search
// started so far and the one a pending keyword pause will start have answered.
void waitUntilSettled(SearchPanel *screen, const ScriptCommands::Done &done)
{
    if (!screen->isListingPending())
        return done({});
    QPointer<SearchPanel> guard(screen);
    // Shared by the answer's connection and the timeout. Whichever comes first ends the wait, and
    // the flag keeps done from being called a second time.
    struct Wait
    {
        bool finished = false;
        QMetaObject::Connection answered;
    };
    auto wait = std::make_shared<Wait>();
    auto finish = [wait, done](const QString &error) {
        if (wait->finished)
            return;
        // Set before done runs, so nothing that done sets off can end this wait again.
        wait->finished = true;
        QObject::disconnect(wait->answered);
        done(error);
    };
    wait->answered = QObject::connect(
        screen, &SearchPanel::searchAnswered, screen, [guard, finish](quint64, int rows) {
            // An answer that comes while another search is still pending is passed over, so the
            // last one decides the outcome. A negative row count means that the search failed.
            if (guard && !guard->isListingPending())
                finish(rows < 0 ? QStringLiteral("the search failed") : QString());
        });
    // The timer is not stopped by an answer; when it fires later, finish returns at once because
    // the flag is set.
    QTimer::singleShot(ANSWER_TIMEOUT_MS, screen, [finish] {
        finish(
            QStringLiteral("the search did not answer within %1 s").arg(ANSWER_TIMEOUT_MS / 1000));
    });
}

// Ends done once every search started since `before` (and the one a pending keyword
// pause will start) has answered; at once when none was started.
void waitForAnswer(SearchPanel *screen, quint64 before, const ScriptCommands::Done &done)
{
    // Typing starts its search only after the pause, so an unchanged number alone does not prove
    // that nothing is coming; the pending keyword is checked as well.
    if (screen->lastSearch() == before && !screen->isKeywordPending())
        return done({});
    waitUntilSettled(screen, done);
}

void typeInto(QWidget *target, const QString &text)
{
    auto send = [target](int key, const QString &chars) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, chars);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, chars);
        QCoreApplication::sendEvent(target, &press);
        QCoreApplication::sendEvent(target, &release);
    };
    if (text.isEmpty()) {
        // Without characters there would be no key to send, so a Backspace stands in. In a line
        // edit it removes the selection, or the character before the cursor when nothing is
        // selected.
        send(Qt::Key_Backspace, QString());
        return;
    }
    // One key per character, a character beyond the BMP as its pair.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // For "a" followed by an emoji the size is 3: the first step sends one unit, the second
        // sends two and moves i past both. A high surrogate at the very end goes alone.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        send(0, text.mid(i, n));
        i += n - 1;
    }
}

void keyword(const QStringList &args, const ScriptCommands::Done &done)
{
    QString error;
    SearchPanel *screen = shownPanel(&error);
    if (!screen)
        return done(error);
    // Read before the field is touched; read afterwards, it could already include the search that
    // the typing caused.
    const quint64 before = screen->lastSearch();
    SearchKeywordField *field = screen->keywordField();
    field->focusField();
    // No arguments join to an empty text, which typeInto() turns into a Backspace.
    typeInto(field->lineEdit(), args.join(QLatin1Char(' ')));
    waitForAnswer(screen, before, done);
}

void choose(const QStringList &args, const ScriptCommands::Done &done)
{
    QString error;
    SearchPanel *screen = shownPanel(&error);
    if (!screen)
        return done(error);
    if (args.size() < 2)
        return done(QStringLiteral("choose takes age|system|solution LABEL"));
    const QString which = args.first();
    SearchDropDown *dropDown = which == QLatin1String("age")        ? screen->ageDropDown()
                               : which == QLatin1String("system")   ? screen->systemDropDown()
                               : which == QLatin1String("solution") ? screen->solutionDropDown()
                                                                    : nullptr;
    if (!dropDown)
        return done(QStringLiteral("choose takes age, system or solution, not %1").arg(which));
    // Labels may contain spaces: "choose age 5 to 8" gives the drop-down "age" and the label "5 to
    // 8".
    const QString label = args.mid(1).join(QLatin1Char(' '));
    const quint64 before = screen->lastSearch();
    // A refused label is answered with the labels the drop-down holds. An accepted one that starts
    // no search ends at once in waitForAnswer().
    if (!dropDown->chooseLabel(label)) {
        QStringList labels;
        for (const SearchChoices::Choice &choice : dropDown->choices())
            labels.append(QLatin1Char('"') + choice.label + QLatin1Char('"'));
        return done(QStringLiteral("no item \"%1\" in the %2 drop-down (it has %3)")
                        .arg(label, which, labels.join(QStringLiteral(", "))));
    }
    waitForAnswer(screen, before, done);
}

void price(const QStringList &args, const ScriptCommands::Done &done)
{
    QString error;
    SearchPanel *screen = shownPanel(&error);
    if (!screen)
        return done(error);
    bool okMin = false, okMax = false;
    // value() gives an empty string for a missing argument, which fails to convert, so too few
    // arguments end in the usage message rather than an out-of-range access.
    const double min = args.value(0).toDouble(&okMin);
    const double max = args.value(1).toDouble(&okMax);
    if (args.size() != 2 || !okMin || !okMax)
        return done(QStringLiteral("price takes MIN MAX"));
    if (!screen->isPricingLayout())
        return done(QStringLiteral("pricing mode is off: the price slider is hidden"));
    MinMaxSlider *slider = screen->slider();
    // The slider may refuse the pair. The message then gives its range and the least distance
    // between the handles, which is the range divided by STEPS.
    if (!slider->setValues(min, max))
        return done(
            QStringLiteral("price %1 %2: the handles go from %3 to %4, at least %5 apart")
                .arg(min)
                .arg(max)
                .arg(slider->getRange().min)
                .arg(slider->getRange().max)
                .arg((slider->getRange().max - slider->getRange().min) / MinMaxSlider::STEPS));
    // Taken right before search(), so the wait covers the search asked for here.
    const quint64 before = screen->lastSearch();
    // As a release does: the search follows the new range.
    screen->search();
    waitForAnswer(screen, before, done);
}

void clearAll(const QStringList &args, const ScriptCommands::Done &done)
{
    if (!args.isEmpty())
        return done(QStringLiteral("clear-all takes no arguments"));
    QString error;
    SearchPanel *screen = shownPanel(&error);
    if (!screen)
        return done(error);
    QGraphicsView *view = Stage::instance() ? Stage::instance()->view() : nullptr;
    if (!view)
        return done(QStringLiteral("no view to tap on"));
    const quint64 before = screen->lastSearch();
    SearchClearButton *button = screen->clearButton();
    // The button's centre is mapped to the scene and then to the view, because the tap is made in
    // view coordinates.
    ScriptCommands::tap(view,
                        view->mapFromScene(button->mapToScene(button->boundingRect().center())));
    // waitForAnswer() would take an unchanged number as success, so a tap that had no effect is
    // reported here first.
    if (screen->lastSearch() == before)
        return done(QStringLiteral("tapping Clear All started no search"));
    waitForAnswer(screen, before, done);
}

void searchTimes(const QStringList &args, const ScriptCommands::Done &done)
{
    if (!args.isEmpty())
        return done(QStringLiteral("search-times takes no arguments"));
    const QString line = g_times ? g_times->report() : QString();
    if (line.isEmpty())
        return done(QStringLiteral("no search has answered yet"));
    ScriptCommands::print(line);
    done({});
}

} // namespace

void setPanel(SearchPanel *panel)
{
    g_panel = panel;
    // Deleting is also right when the old panel has already taken its timer along: the guarded
    // pointer is null then, and the delete does nothing.
    delete g_times;
    g_times = panel ? new SearchTimes(panel) : nullptr;
}

SearchPanel *panel()
{
    return g_panel;
}

void registerCommands()
{
    ScriptCommands::add(QStringLiteral("keyword"), keyword);
    ScriptCommands::add(QStringLiteral("choose"), choose);
    ScriptCommands::add(QStringLiteral("price"), price);
    ScriptCommands::add(QStringLiteral("clear-all"), clearAll);
    ScriptCommands::add(QStringLiteral("search-times"), searchTimes);
    // "results" on the search screen prints its rows once they are there: right after the
    // screen is shown its first listing may still be on its way, and so may a search.
    const ScriptCommands::Command listing = ScriptCommands::find(QStringLiteral("results"));
    // The earlier command was looked up before this one takes its name; looked up inside the
    // wrapper, it would find the wrapper itself.
    ScriptCommands::add(QStringLiteral("results"),
                        [listing](const QStringList &args, const ScriptCommands::Done &done) {
                            // The panel is read when the command runs, so commands can be
                            // registered before any search screen exists.
                            SearchPanel *screen = g_panel;
                            if (!listing)
                                return done(QStringLiteral("no screen with results is shown"));
                            if (!screen || !screen->isListingShown())
                                return listing(args, done);
                            // If the wait ends in an error, that is reported and no rows are
                            // printed.
                            waitUntilSettled(screen, [listing, args, done](const QString &error) {
                                if (!error.isEmpty())
                                    return done(error);
                                listing(args, done);
                            });
                        });
}

} // namespace SearchScript
