/*
 * Adds script commands that drive the case-study screen and report through a done callback, where
 * an empty text means success. "open" carries out the steps of a tile tap itself, while "section"
 * and "page" tap the real buttons through the view. "open" and "page" finish later, on a signal,
 * an error or a time-out, and a shared flag lets only the first of these report. The commands act
 * on the screen that setPanel() recorded.
 */
#include "detail/casestudyscript.h"

#include "content/playgrounddata.h"
#include "content/playgrounddataevents.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "core/navmanager.h"
#include "core/scriptcommands.h"
#include "detail/casestudyfooter.h"
#include "detail/casestudypanel.h"
#include "detail/casestudysections.h"
#include "detail/studyiconbutton.h"
#include "platform/clock.h"
#include "platform/stage.h"
#include "platform/statemachine.h"
#include "toolkit/picturebutton.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <memory>

namespace CaseStudyScript {

namespace {

// Does not own the screen. The pointer turns null when the screen is deleted, and the commands
// then answer with an error instead of reaching a dead object.
QPointer<CaseStudyPanel> g_panel;
constexpr int OPEN_TIMEOUT_MS = 20000;

QString currentListKey()
{
    const QString key =
        CaseStudyPanel::groupListKey(DataStore::getString(QStringLiteral("caseStudiesGroup")));
    // groupListKey() gives an empty key for a group it does not know; this list then stands in, so
    // "open" has a key to look up in any case.
    return key.isEmpty() ? QStringLiteral("caseStudiesSwipeGroupAll") : key;
}

void open(const QStringList &args, const ScriptCommands::Done &done)
{
    if (args.size() != 1)
        return done(QStringLiteral("open takes DESIGN_ID or @POSITION"));
    const QString listKey = currentListKey();
    const QVariantList rows = DataStore::getList(listKey);
    // Refers to the rows without copying them and checks no range, so a position has to be proved
    // valid before it is passed in.
    const auto idAt = [&rows](int i) {
        return rows.at(i).toMap().value(QStringLiteral("design_id")).toString();
    };
    QString id = args.first();
    int index = -1;
    if (id.startsWith(QLatin1Char('@'))) {
        bool ok = false;
        // For "@3" the number is 3, which is the fourth row. "@", "@x" and "@-1" are refused, and
        // so is a position equal to the list's size.
        index = id.mid(1).toInt(&ok);
        if (!ok || index < 0 || index >= rows.size())
            return done(
                QStringLiteral("the current list (%1) has no position %2").arg(listKey, id.mid(1)));
        id = idAt(index);
    } else {
        // The loop runs only while index is negative, so it stops at the first match; of duplicate
        // ids the first position counts.
        for (int i = 0; i < rows.size() && index < 0; ++i) {
            if (idAt(i) == id)
                index = i;
        }
    }
    if (index < 0)
        return done(QStringLiteral("design %1 is not in the current list (%2)").arg(id, listKey));

    // What a tile tap does.
    if (Stage *stage = Stage::instance())
        stage->scene()->setFocusItem(nullptr);
    PlaygroundData::loadPlaygroundData(id, uint(index));
    DataStore::set(QStringLiteral("current_playground_id"), id);
    NavManager::STATE_MACHINE()->changeState(Constants::PANEL_CASE_STUDY);

    CaseStudyPanel *screen = g_panel;
    if (!screen)
        return done(QStringLiteral("no case-study screen in this build"));
    // Ends once: when the photograph is shown, when the record cannot be loaded, or at
    // the time-out.
    auto ended = std::make_shared<bool>(false);
    // Shared because end() is copied into the slots before the connections exist. The copies all
    // see the list once it is filled, so whichever ends the command can drop both connections.
    auto connections = std::make_shared<QList<QMetaObject::Connection>>();
    const auto end = [done, ended, connections](const QString &error) {
        if (*ended)
            return;
        *ended = true;
        for (const QMetaObject::Connection &c : std::as_const(*connections))
            QObject::disconnect(c);
        done(error);
    };
    *connections << QObject::connect(screen, &CaseStudyPanel::backgroundShown, screen,
                                     [end, id](const QString &shown) {
                                         // The signal carries the id of whichever design was
                                         // shown, so one for another design must not end this
                                         // command.
                                         if (shown == id)
                                             end({});
                                     });
    *connections << QObject::connect(
        PlaygroundData::events(), &PlaygroundDataEvents::loadFailed, screen,
        [end, id](const QString &failed, const QString &error) {
            if (failed == id)
                end(QStringLiteral("design %1 could not be opened: %2").arg(id, error));
        });
    // The timer is not cancelled on success; it still calls end(), which the flag then turns into
    // nothing. The message gives seconds: 20000 / 1000 = 20.
    Clock::singleShot(OPEN_TIMEOUT_MS, screen, [end, id] {
        end(QStringLiteral("design %1 did not show within %2 s")
                .arg(id)
                .arg(OPEN_TIMEOUT_MS / 1000));
    });
}

void section(const QStringList &args, const ScriptCommands::Done &done)
{
    const QStringList keys = CaseStudySections::keys();
    if (args.size() != 1 || !keys.contains(args.first()))
        return done(QStringLiteral("section takes one of %1").arg(keys.join(QLatin1Char(' '))));
    CaseStudyPanel *screen = g_panel;
    if (!screen || !screen->isOnStage())
        return done(QStringLiteral("the case-study screen is not shown"));
    // A valid section name may still have no button in this design's bar. That gets its own error,
    // before any button is looked up.
    if (!screen->footer()->barKeys().contains(args.first()))
        return done(
            QStringLiteral("the %1 button is not in the bar of this design").arg(args.first()));
    StudyIconButton *button = screen->footer()->sectionButton(args.first());
    QGraphicsView *view = Stage::instance() ? Stage::instance()->view() : nullptr;
    if (!view)
        return done(QStringLiteral("no view to tap on"));
    // tapItem() returns an error text, empty when the tap succeeded. The command ends with that
    // result and does not itself wait for the section's view.
    done(ScriptCommands::tapItem(view, button, QStringLiteral("the %1 button").arg(args.first())));
}

// page next|prev [N]: taps the case study's next or previous button N times (1 when not
// given), each time waiting until the next design's photograph is shown.
void pageCommand(const QStringList &args, const ScriptCommands::Done &done)
{
    // With a single argument ok is false but is not consulted, so "page next" means one tap. "page
    // next 0" and "page next x" are refused.
    bool ok = args.size() == 2;
    const int count = args.size() == 2 ? args.at(1).toInt(&ok) : 1;
    if (args.isEmpty() || args.size() > 2 ||
        (args.first() != QLatin1String("next") && args.first() != QLatin1String("prev")) ||
        (args.size() == 2 && (!ok || count < 1)))
        return done(QStringLiteral("page takes next|prev and a count, at least 1"));
    CaseStudyPanel *screen = g_panel;
    if (!screen || !screen->isOnStage())
        return done(QStringLiteral("the case-study screen is not shown"));
    QGraphicsView *view = Stage::instance() ? Stage::instance()->view() : nullptr;
    if (!view)
        return done(QStringLiteral("no view to tap on"));
    const bool next = args.first() == QLatin1String("next");
    struct Paging
    {
        // Photographs still awaited: lowered when one is shown, not when a button is tapped.
        int left = 0;
        bool ended = false;
        QMetaObject::Connection shown;
    };
    auto paging = std::make_shared<Paging>();
    paging->left = count;
    // The first ending wins. It sets the flag before done() runs and drops the signal connection,
    // so photographs shown later cause no more taps.
    const auto end = [paging, done](const QString &error) {
        if (paging->ended)
            return;
        paging->ended = true;
        QObject::disconnect(paging->shown);
        done(error);
    };
    const QPointer<CaseStudyPanel> guard(screen);
    // Taps once or ends the command; false means that the error has already been reported. The
    // guard is needed because later taps run from a timer, when the screen may have been deleted.
    const auto tapOnce = [guard, view, next, end]() -> bool {
        if (!guard) {
            end(QStringLiteral("the case-study screen has gone"));
            return false;
        }
        const QString error = ScriptCommands::tapItem(
            view, next ? guard->next_btn() : guard->prev_btn(),
            next ? QStringLiteral("the next button") : QStringLiteral("the previous button"));
        if (!error.isEmpty()) {
            end(error);
            return false;
        }
        return true;
    };
    // Connected before the first tap, so that a photograph shown during the tap itself still
    // counts. With a count of 3, the first two signals bring left to 2 and 1 and each schedule a
    // tap; the third brings it to 0 and ends the command.
    paging->shown = QObject::connect(screen, &CaseStudyPanel::backgroundShown, screen,
                                     [paging, end, tapOnce](const QString &) {
                                         if (--paging->left <= 0)
                                             return end({});
                                         // The next tap on the next turn, after the photograph's
                                         // first paint.
                                         QTimer::singleShot(0, [paging, tapOnce] {
                                             // The time-out may have ended the command since the
                                             // signal came; a tap now would turn the page after
                                             // done() had reported.
                                             if (!paging->ended)
                                                 tapOnce();
                                         });
                                     });
    // One allowance covers the whole run and grows with the count: 3 pages get 60000 ms together.
    Clock::singleShot(OPEN_TIMEOUT_MS * count, screen,
                      [end] { end(QStringLiteral("paging did not end in time")); });
    // The result can be ignored, as a failed tap has already ended the command.
    tapOnce();
}

} // namespace

void setPanel(CaseStudyPanel *panel)
{
    g_panel = panel;
}

CaseStudyPanel *panel()
{
    return g_panel;
}

void registerCommands()
{
    ScriptCommands::add(QStringLiteral("open"), open);
    ScriptCommands::add(QStringLiteral("section"), section);
    ScriptCommands::add(QStringLiteral("page"), pageCommand);
}

} // namespace CaseStudyScript
