#include "shell/orvapp.h"

#include "content/database.h"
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
#include "platform/systemservices.h"
#include "platform/timings.h"
#include "platform/tween.h"
#include "shell/androidstartup.h"
#include "shell/backkey.h"
#include "shell/logging.h"
#include "shell/opennotice.h"
#include "shell/sessionrestore.h"
#include "shell/sidebarnav.h"
#include "shell/sidepanel.h"
#include "shell/startupnotice.h"
#include "shell/updateprogressmark.h"
#include "toolkit/displaytree.h"
#include "update/updatemanager.h"
#include "update/updatepopup.h"
#include "update/updatepopupscript.h"
#include "update/updaterevent.h"

#include <QGuiApplication>
#include <QTimer>
#include <QVariantMap>

namespace {
SecureStore *persisted()
{
    return SecureStore::instance();
}

bool persistedFlag(const QString &key, bool whenAbsent)
{
    SecureStore *store = persisted();
    if (!store)
        return whenAbsent;
    return store->boolean(key).value_or(whenAbsent);
}
} // namespace

ORVApp::ORVApp(AppServices services, QGraphicsItem *parent)
    : DisplayObject(parent), _services(std::move(services))
{
    // Touch screens have no focus traversal between screen parts.
    setFlag(ItemIsFocusable, false);
    setFlag(ItemClipsChildrenToShape, true);

    if (_services.initContentPaths)
        _services.initContentPaths();

    connect(NavManager::STATE_MACHINE(), &StateMachine::transitionDenied, this,
            &ORVApp::handleTransitionDenied);

    connect(this, &DisplayObject::addedToStage, this, &ORVApp::onAddedToStage);
    // An address the system cannot open (no browser, no mail app) is said on screen.
    connect(SystemServices::instance(), &SystemServices::openFailed, this, [this](const QUrl &url) {
        if (!_openNotice) {
            Stage *stage = Stage::instance();
            _openNotice = new OpenNotice(stage ? static_cast<QGraphicsItem *>(stage->top()) : this);
        }
        _openNotice->show(SystemServices::failureText(url));
    });
    if (qGuiApp) {
        // The first activation is the start itself; every later one is a return.
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                [this, seenActive = qGuiApp->applicationState() ==
                                    Qt::ApplicationActive](Qt::ApplicationState state) mutable {
                    if (state != Qt::ApplicationActive)
                        return;
                    if (seenActive)
                        onReEnter();
                    seenActive = true;
                });
    }

    // The persisted flags become shared values; offline mode is on until switched off.
    const Settings &settings = Settings::current();
    DataStore::set(QStringLiteral("pricing_enabled"),
                   persistedFlag(QStringLiteral("pricing_enabled"), false));
    DataStore::set(QStringLiteral("is_pricing_turned_on"),
                   persistedFlag(QStringLiteral("pricing_on"), false));
    // Offline mode is stored at the first start, so that the info page's switch and the
    // updater, which reads the stored value, agree on it from the beginning.
    if (SecureStore *store = persisted(); store && !store->boolean(QStringLiteral("offline_mode")))
        store->setBoolean(QStringLiteral("offline_mode"), true);
    DataStore::set(QStringLiteral("offline_mode"),
                   persistedFlag(QStringLiteral("offline_mode"), true));
    DataStore::set(QStringLiteral("isAndroid"), settings.isAndroid());
    DataStore::set(QStringLiteral("database_name"), QStringLiteral("orv-db.db"));
    DataStore::set(QStringLiteral("study_return_page"), Constants::PANEL_EXPLORE);
    DataStore::set(QStringLiteral("update_data"),
                   QVariantMap{{QStringLiteral("app_update_delay_hours"), 0},
                               {QStringLiteral("app_update_freq_days"), 0},
                               {QStringLiteral("domain"), settings.serverDomain()}});

    // The screens are built while the opaque start-up screen covers them: until it goes,
    // frames draw only the start-up screen (fully transparent items are not painted).
    for (int i = 0; i < 2; ++i) {
        _layers[i] = new DisplayObject(this);
        _layers[i]->setZValue(i);
        _layers[i]->setOpacity(0);
    }

    _startupScreen = new AndroidStartup(
        QSizeF(Constants::SCREEN_WIDTH_FULL, Constants::SCREEN_HEIGHT), settings.isAndroid(), this);
    _startupScreen->setZValue(10);

    UpdatePopupScript::install(
        [self = QPointer<ORVApp>(this)] { return self ? self->updatePopup() : nullptr; });
}

ORVApp::~ORVApp()
{
    // Screens out of the display tree have no parent to delete them.
    for (DisplayObject *screen : {static_cast<DisplayObject *>(EXPLORE_PANEL), CASE_STUDY_PANEL,
                                  SCAN_PANEL, SEARCH_PANEL, VIDEOS_PANEL}) {
        if (screen && !screen->parentItem())
            delete screen;
    }
}

QRectF ORVApp::boundingRect() const
{
    // The application draws inside the designed height, whatever the screen.
    return QRectF(0, 0, Constants::SCREEN_WIDTH_FULL, Constants::DESIGN_HEIGHT);
}

DisplayObject *ORVApp::screenAtLayer0() const
{
    const auto children = _layers[0]->childItems();
    return children.isEmpty() ? nullptr
                              : static_cast<DisplayObject *>(children.first()->toGraphicsObject());
}

void ORVApp::onAddedToStage()
{
    if (_placed)
        return;
    _placed = true;

    const QSize screen = Stage::instance() ? Stage::instance()->size() : QSize(1024, 768);
    prepareGeometryChange();
    Constants::setScreenSize(screen.width(), screen.height());
    _startupScreen->setScreenSize(QSizeF(Constants::SCREEN_WIDTH_FULL, Constants::SCREEN_HEIGHT));

    if (_services.initAnalytics)
        _services.initAnalytics();
    if (_services.track)
        _services.track(QStringLiteral("app_open"));

    UpdateService::instance()->setStage(Stage::instance() ? Stage::instance()->top() : nullptr);

    StateMachine *machine = NavManager::STATE_MACHINE();
    for (const QString &state :
         {Constants::PANEL_HOME, Constants::PANEL_EXPLORE, Constants::PANEL_CASE_STUDY,
          Constants::PANEL_SCAN, Constants::PANEL_SEARCH, Constants::PANEL_VIDEOS,
          Constants::PANEL_INFO, Constants::PANEL_CONTACT}) {
        machine->addState(state, [this] { onNavStateChange(); }, {QStringLiteral("*")});
    }

    // The updater's events that open the update dialog.
    connect(UpdaterEvent::target(), &UpdaterEvent::raised, this, &ORVApp::launchUpdaterPopup);

    _phase = Phase::WaitingForDatabase;
    connect(Database::getInstance(), &DatabaseNotifier::openedReadOnly, this,
            &ORVApp::onDatabaseReadOnly);
    connect(Database::getInstance(), &DatabaseNotifier::openFailed, this,
            &ORVApp::onDatabaseFailed);
    if (_services.openDatabase) {
        QPointer<ORVApp> self(this);
        _services.openDatabase([self] {
            if (self)
                self->handleDataReady();
        });
    }
}

void ORVApp::handleDataReady()
{
    // Only the first completion counts.
    if (_phase != Phase::WaitingForDatabase)
        return;
    Timings::mark(QStringLiteral("database open"));

    // Without an explore screen in this build the shell keeps waiting.
    ExploreScreen *explore = ensureExplorePanel();
    if (!explore) {
        qCWarning(lcShell) << "no explore screen; the start-up screen stays up";
        return;
    }
    _phase = Phase::WaitingForExplore;

    SIDE_PANEL = new SidePanel(_layers[1]);
    connect(SIDE_PANEL->sideBarNav(), &SideBarNav::catalogueRequested, this, [this] {
        if (_services.track)
            _services.track(QStringLiteral("view_catalog"));
    });
    connect(SIDE_PANEL->sideBarNav()->updateMark(), &UpdateProgressMark::openRequested, this,
            [this] { openUpdatePopup(UpdaterEvent::UPDATE_STARTED); });
    _backKey = new BackKey(SIDE_PANEL->sideBarNav(), this);
    _session = new SessionRestore(SIDE_PANEL->sideBarNav(), this);
    explore->setParentItem(_layers[0]);

    // Being the first change, this runs no entry action: the explore screen is already
    // in place and only the completion is announced.
    NavManager::STATE_MACHINE()->changeState(Constants::PANEL_EXPLORE);

    if (explore->isReady())
        handleExplorePanelReady();
    else
        connect(explore, &ExploreScreen::ready, this, &ORVApp::handleExplorePanelReady,
                Qt::SingleShotConnection);
}

void ORVApp::onDatabaseReadOnly(const QString &reason)
{
    if (!_startupScreen)
        return; // a reopening while running: the user was told at the start
    qCWarning(lcShell).noquote() << "running read-only, on a copy of the catalogue in memory:"
                                 << reason;
    StartupNotice *notice = StartupNotice::readOnly(reason);
    connect(notice, &StartupNotice::continueRequested, this, &ORVApp::onNoticeDismissed);
    _startupScreen->showNotice(notice);
}

void ORVApp::onDatabaseFailed(const QString &reason)
{
    if (!_startupScreen || _phase != Phase::WaitingForDatabase)
        return;
    _startupScreen->showNotice(StartupNotice::failed(reason));
}

void ORVApp::onNoticeDismissed()
{
    if (!_startupScreen)
        return;
    _startupScreen->dismissNotice();
    if (_exploreWaiting)
        handleExplorePanelReady();
}

void ORVApp::handleExplorePanelReady()
{
    if (_phase != Phase::WaitingForExplore)
        return;
    if (_startupScreen->notice()) {
        // The explore screen waits behind the notice until it has been read.
        _exploreWaiting = true;
        return;
    }
    _phase = Phase::Running;
    Timings::mark(QStringLiteral("explore ready"));

    // The start-up screen fades away over the screens, then goes.
    for (DisplayObject *layer : _layers)
        layer->setOpacity(1);
    AndroidStartup *startup = _startupScreen;
    _startupScreen = nullptr;
    startup->setAcceptedMouseButtons(Qt::NoButton);
    Tween::fadeOut(startup, 250, [startup] { startup->deleteLater(); });
    // What only the drawer shows is made now that the first screen is up.
    QTimer::singleShot(0, SIDE_PANEL, [panel = SIDE_PANEL] { panel->prepareDrawer(); });

    // A new or changed version forgets the content inventory and forces a check.
    bool force = true;
    if (SecureStore *store = persisted()) {
        const auto version = store->text(QStringLiteral("appVersion"));
        force = !version || *version != Settings::current().version;
        if (force) {
            store->setText(QStringLiteral("appVersion"), Settings::current().version);
            store->removeItem(QStringLiteral("baseFilesArray"));
            store->removeItem(QStringLiteral("lastUpdate"));
        }
    }
    UpdateService::instance()->checkForUpdate(force);
    // After the system ended the app in the background: back to what was on show.
    _session->restore();
    emit running();
}

ExploreScreen *ORVApp::ensureExplorePanel()
{
    if (!EXPLORE_PANEL) {
        DisplayObject *made = ScreenFactory::create(ScreenFactory::Kind::Explore);
        EXPLORE_PANEL = qobject_cast<ExploreScreen *>(made);
        if (made && !EXPLORE_PANEL) {
            qCWarning(lcShell) << "the explore screen does not offer reset and scrollTop";
            delete made;
        }
    }
    return EXPLORE_PANEL;
}

DisplayObject *ORVApp::ensureScreen(DisplayObject *&slot, int kind)
{
    if (!slot)
        slot = ScreenFactory::create(ScreenFactory::Kind(kind));
    return slot;
}

DisplayObject *ORVApp::screenFor(const QString &state)
{
    using K = ScreenFactory::Kind;
    if (state == Constants::PANEL_HOME || state == Constants::PANEL_EXPLORE)
        return ensureExplorePanel();
    if (state == Constants::PANEL_CASE_STUDY)
        return ensureScreen(CASE_STUDY_PANEL, int(K::CaseStudy));
    if (state == Constants::PANEL_SCAN)
        return ensureScreen(SCAN_PANEL, int(K::Scan));
    if (state == Constants::PANEL_SEARCH)
        return ensureScreen(SEARCH_PANEL, int(K::Search));
    if (state == Constants::PANEL_VIDEOS)
        return ensureScreen(VIDEOS_PANEL, int(K::Videos));
    return nullptr;
}

void ORVApp::onNavStateChange()
{
    // The updater decides from its stored times whether a check is due.
    UpdateService::instance()->checkForUpdate(false);

    const QString state = NavManager::STATE_MACHINE()->state();
    if (state == Constants::PANEL_INFO || state == Constants::PANEL_CONTACT) {
        if (SIDE_PANEL)
            SIDE_PANEL->openPanel();
        return;
    }
    if (SIDE_PANEL)
        SIDE_PANEL->closePanel();

    DisplayObject *screen = screenFor(state);
    if (state == Constants::PANEL_HOME) {
        if (EXPLORE_PANEL)
            EXPLORE_PANEL->reset();
        DataStore::set(QStringLiteral("study_return_page"), Constants::PANEL_EXPLORE);
    } else if (state == Constants::PANEL_EXPLORE) {
        if (EXPLORE_PANEL && !NavManager::BACK_ACTIVE)
            EXPLORE_PANEL->scrollTop();
        DataStore::set(QStringLiteral("study_return_page"), Constants::PANEL_EXPLORE);
    } else if (state == Constants::PANEL_CASE_STUDY) {
        DataStore::set(QStringLiteral("back_return_page"), Constants::PANEL_CASE_STUDY);
    } else if (state == Constants::PANEL_SCAN) {
        DataStore::set(QStringLiteral("study_return_page"), Constants::PANEL_SCAN);
    } else if (state == Constants::PANEL_SEARCH) {
        DataStore::set(QStringLiteral("study_return_page"), Constants::PANEL_SEARCH);
    } else if (state == Constants::PANEL_VIDEOS) {
        DataStore::set(QStringLiteral("back_return_page"), Constants::PANEL_VIDEOS);
        DataStore::set(QStringLiteral("study_return_page"), Constants::PANEL_VIDEOS);
    }
    changePanel(screen);
}

void ORVApp::changePanel(DisplayObject *newPanel)
{
    // Every switch ends a back action, even when the screen stays.
    NavManager::BACK_ACTIVE = false;
    if (!newPanel || newPanel == _currentPanel)
        return;
    for (QGraphicsItem *child : _layers[0]->childItems())
        DisplayTree::detach(child);
    newPanel->setParentItem(_layers[0]);
    _currentPanel = newPanel;
}

void ORVApp::handleTransitionDenied(const QString &from, const QString &to)
{
    Q_UNUSED(to);
    if (from == Constants::PANEL_EXPLORE) {
        if (ExploreScreen *explore = ensureExplorePanel())
            explore->scrollTop();
    } else if (from == Constants::PANEL_HOME) {
        if (ExploreScreen *explore = ensureExplorePanel())
            explore->reset();
    }
}

void ORVApp::onReEnter()
{
    if (_services.track)
        _services.track(QStringLiteral("app_reenter"));
}

UpdatePopup *ORVApp::updatePopup() const
{
    return _updatePopup;
}

void ORVApp::launchUpdaterPopup(const QString &type)
{
    static const QStringList opening = {UpdaterEvent::UPDATE_FILE, UpdaterEvent::UPDATE_FAILED,
                                        UpdaterEvent::UPDATE_ALERT, UpdaterEvent::UPDATE_APP_ALERT,
                                        UpdaterEvent::UPDATE_CHECKING};
    // An open dialog reacts to the event itself.
    if (!opening.contains(type) || _updatePopup)
        return;
    openUpdatePopup(type);
}

void ORVApp::openUpdatePopup(const QString &type)
{
    Stage *stage = Stage::instance();
    if (!stage || _updatePopup)
        return;
    auto *manager = qobject_cast<UpdateManager *>(UpdateService::instance());
    auto *popup = new UpdatePopup(manager);
    popup->setUpdateType(type);
    popup->setPos(stage->size().width() / 2.0 - 306, 200);
    popup->setZValue(100);
    _updatePopup = popup;
    // A dialog that begins to close is forgotten at once: an opening event during its
    // fade opens the next one instead of being lost.
    connect(popup, &UpdatePopup::closing, this, [this, popup] {
        if (_updatePopup == popup)
            _updatePopup = nullptr;
    });
    UpdateProgressMark *mark = SIDE_PANEL ? SIDE_PANEL->sideBarNav()->updateMark() : nullptr;
    if (mark) {
        mark->stopFollowing();
        // Downloads hidden by the user go on, and so does a content update under a dialog
        // that offered something else; the sidebar shows how far they are.
        connect(popup, &UpdatePopup::hiddenByUser, mark, [mark](const QString &state) {
            if (state == UpdatePopup::UPDATING)
                mark->follow();
        });
        connect(popup, &UpdatePopup::closing, mark, [mark, guard = QPointer(manager)] {
            if (guard && guard->updating())
                mark->follow();
        });
    }
    popup->setParentItem(stage->top());
}
