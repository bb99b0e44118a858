#pragma once

#include "core/appservices.h"
#include "platform/displayobject.h"
#include "shell/opennotice.h"

#include <QPointer>

class AndroidStartup;
class BackKey;
class SessionRestore;
class ExploreScreen;
class SidePanel;
class UpdatePopup;

// The application object and root of the display. It turns the persisted flags into
// shared values, shows the start-up screen, registers the navigation states, waits for
// the database, builds the explore screen and the side panel, and from then on is the
// one place where navigation states become visible screens.
//
// When the catalogue cannot be stored (it runs read-only from memory) or cannot be
// opened, the start-up screen says so; a read-only start goes on once the notice is
// dismissed, a failed one stays on the notice.
//
// Display layers, bottom to top: the current screen, the side panel, and the start-up
// screen until the explore screen is ready. Screens are created on first use and kept
// for the whole run; switching only moves them in and out of the bottom layer.
class ORVApp : public DisplayObject
{
    Q_OBJECT
public:
    explicit ORVApp(AppServices services, QGraphicsItem *parent = nullptr);
    ~ORVApp() override;

    QRectF boundingRect() const override;

    enum class Phase { Constructed, WaitingForDatabase, WaitingForExplore, Running };
    Phase phase() const { return _phase; }
    bool isRunning() const { return _phase == Phase::Running; }

    DisplayObject *currentPanel() const { return _currentPanel; }
    DisplayObject *screenAtLayer0() const;
    ExploreScreen *explorePanel() const { return EXPLORE_PANEL; }
    SidePanel *sidePanel() const { return SIDE_PANEL; }
    AndroidStartup *startupScreen() const { return _startupScreen; }

    // The screen for a navigation state, created when first needed (nullptr when no
    // screen of that kind exists in this build).
    DisplayObject *screenFor(const QString &state);

    // The update dialog now open (nullptr when none is open or the one on show is
    // closing). At most one is open; it is created by the updater events that open it.
    UpdatePopup *updatePopup() const;

    // The system back key's handler and the note of what was on show (for scripts).
    BackKey *backKey() const { return _backKey; }
    SessionRestore *session() const { return _session; }
    // The notice of an address the system could not open (nullptr before the first).
    OpenNotice *openNotice() const { return _openNotice; }

signals:
    void running();

private:
    void onAddedToStage();
    void handleDataReady();
    void handleExplorePanelReady();
    void onDatabaseReadOnly(const QString &reason);
    void onDatabaseFailed(const QString &reason);
    void onNoticeDismissed();
    void onNavStateChange();
    void changePanel(DisplayObject *newPanel);
    void handleTransitionDenied(const QString &from, const QString &to);
    void onReEnter();
    void launchUpdaterPopup(const QString &type);
    void openUpdatePopup(const QString &type);
    ExploreScreen *ensureExplorePanel();
    DisplayObject *ensureScreen(DisplayObject *&slot, int kind);

    AppServices _services;
    Phase _phase = Phase::Constructed;
    bool _placed = false;
    bool _exploreWaiting = false; // explore is ready behind a notice not yet dismissed

    DisplayObject *_layers[2] = {nullptr, nullptr};
    AndroidStartup *_startupScreen = nullptr;
    DisplayObject *_currentPanel = nullptr;

    ExploreScreen *EXPLORE_PANEL = nullptr;
    DisplayObject *CASE_STUDY_PANEL = nullptr;
    DisplayObject *SCAN_PANEL = nullptr;
    DisplayObject *SEARCH_PANEL = nullptr;
    DisplayObject *VIDEOS_PANEL = nullptr;
    SidePanel *SIDE_PANEL = nullptr;
    BackKey *_backKey = nullptr;
    SessionRestore *_session = nullptr;
    QPointer<OpenNotice> _openNotice;
    QPointer<UpdatePopup> _updatePopup;
};
