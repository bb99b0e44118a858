/*
 * Keeps one JSON record in the secure store that names the screen to return to. Going to the
 * background writes it through save(), a normal quit erases it through forget(), and restore()
 * reads it once and drives the navigation state machine from it. Writing and reading both go
 * through restorable(), so a stored state is held to the same list of screens on either side.
 */
#include "shell/sessionrestore.h"

#include "content/playgrounddata.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "core/navmanager.h"
#include "platform/securestore.h"
#include "platform/statemachine.h"
#include "shell/logging.h"
#include "shell/sidebarnav.h"
#include "shell/sidepanel.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QString kState = QStringLiteral("state");
const QString kDesign = QStringLiteral("design");

// The screens a start may return to. The drawer's pages (info, contact) are not among
// them: they open over the screen under them, which is noted instead.
bool restorable(const QString &state)
{
    return state == Constants::PANEL_EXPLORE || state == Constants::PANEL_SEARCH ||
           state == Constants::PANEL_VIDEOS || state == Constants::PANEL_SCAN ||
           state == Constants::PANEL_CASE_STUDY;
}
} // namespace

SessionRestore::SessionRestore(SideBarNav *nav, QObject *parent) : QObject(parent), _nav(nav)
{
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    // Android suspends an app it sends to the background; iOS hides it
                    // first. Either may be the last the app hears before it is ended.
                    if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden)
                        save();
                });
        connect(qGuiApp, &QCoreApplication::aboutToQuit, this, &SessionRestore::forget);
    }
}

SecureStore *SessionRestore::store()
{
    return SecureStore::instance();
}

void SessionRestore::save()
{
    SecureStore *s = store();
    if (!s)
        return;
    QString state = NavManager::STATE_MACHINE()->state();
    // With the contact page open over the history [search, case study], the case study is noted.
    // With an empty history the drawer page's own state stays, and restorable() turns it down.
    if ((state == Constants::PANEL_INFO || state == Constants::PANEL_CONTACT) && _nav &&
        !_nav->history().isEmpty())
        state = _nav->history().last();
    if (!restorable(state)) {
        // An earlier record must not survive here, or the next start would return to a screen that
        // was left before this one.
        forget();
        return;
    }
    QJsonObject session{{kState, state}};
    if (state == Constants::PANEL_CASE_STUDY)
        session.insert(kDesign, DataStore::getString(QStringLiteral("current_playground_id")));
    s->setText(KEY, QString::fromUtf8(QJsonDocument(session).toJson(QJsonDocument::Compact)));
}

void SessionRestore::forget()
{
    if (SecureStore *s = store())
        s->removeItem(KEY);
}

bool SessionRestore::restore()
{
    SecureStore *s = store();
    if (!s)
        return false;
    const auto text = s->text(KEY);
    if (!text)
        return false;
    // Erased before it is tried, so a record that leads nowhere is not tried again at the next
    // start.
    forget();
    // Text that is not a JSON object gives an empty object, and its values read as empty strings.
    const QJsonObject session = QJsonDocument::fromJson(text->toUtf8()).object();
    const QString state = session.value(kState).toString();
    if (!restorable(state) || state == Constants::PANEL_EXPLORE)
        return false;
    StateMachine *nav = NavManager::STATE_MACHINE();
    if (state != Constants::PANEL_CASE_STUDY) {
        nav->changeState(state);
        // Read back from the machine, so a change that did not take effect is reported as false.
        return nav->state() == state;
    }
    const QString design = session.value(kDesign).toString();
    const QVariantList rows = DataStore::getList(QStringLiteral("caseStudiesSwipeGroupAll"));
    for (int i = 0; i < rows.size(); ++i) {
        // The row's position is needed as well as the id: a design in the third row is loaded with
        // index 2.
        if (rows.at(i).toMap().value(QStringLiteral("design_id")).toString() != design)
            continue;
        // What a tap on the design's tile does.
        PlaygroundData::loadPlaygroundData(design, uint(i));
        // Set before the state changes, so that code reacting to the transition finds the new id.
        // save() reads the same key.
        DataStore::set(QStringLiteral("current_playground_id"), design);
        nav->changeState(Constants::PANEL_CASE_STUDY);
        return nav->state() == Constants::PANEL_CASE_STUDY;
    }
    qCInfo(lcShell) << "the design that was on show is no longer in the catalogue:" << design;
    return false;
}
