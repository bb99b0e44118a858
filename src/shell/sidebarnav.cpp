/*
 * Turns taps on the strip into changes of the global navigation state, and completed transitions
 * back into button looks. Taps pass through handleButtonClick(); handleNavStateChange() then
 * updates the marks, the history and the case-study group, however the transition was started. The
 * first history entry is the list screen, and the back action picks its target from that list.
 * _activeButton is the button marked now, while _activeSectionButton remembers the last section,
 * so that the mark can return to it when a drawer page is left.
 */
#include "shell/sidebarnav.h"

#include "core/constants.h"
#include "core/datastore.h"
#include "core/navmanager.h"
#include "core/screenfactory.h"
#include "platform/settings.h"
#include "platform/statemachine.h"
#include "platform/systemservices.h"
#include "shell/logging.h"
#include "shell/sidebarbutton.h"
#include "shell/sidepanel.h"
#include "shell/updateprogressmark.h"

#include <QPainter>

namespace {
const QString CASE_STUDIES_GROUP = QStringLiteral("caseStudiesGroup");

const QColor STRIP_COLOUR(0x10, 0x27, 0x3D);
const QColor STRIP_EDGE(255, 255, 255, 22);
} // namespace

SideBarNav::SideBarNav(QGraphicsItem *parent) : DisplayObject(parent)
{
    setFlag(ItemHasNoContents, false);

    // Top group: the sections and the catalogue; then the two drawer pages; back sits
    // alone at the bottom, within reach of the thumb.
    addButton(QStringLiteral("home_btn"), QStringLiteral("shell/home.svg"), tr("Home"), 14);
    addButton(QStringLiteral("explore_btn"), QStringLiteral("shell/explore.svg"), tr("Explore"),
              98);
    addButton(QStringLiteral("search_btn"), QStringLiteral("shell/search.svg"), tr("Search"), 162);
    addButton(QStringLiteral("videos_btn"), QStringLiteral("shell/videos.svg"), tr("Videos"), 226);
    addButton(QStringLiteral("catalog_btn"), QStringLiteral("shell/catalogue.svg"), tr("Catalogue"),
              290);
    addButton(QStringLiteral("info_btn"), QStringLiteral("shell/info.svg"), tr("Info"), 374);
    addButton(QStringLiteral("contact_btn"), QStringLiteral("shell/contact.svg"), tr("Contact"),
              438);
    SidebarButton *back =
        addButton(QStringLiteral("back_btn"), QStringLiteral("shell/back.svg"), tr("Back"),
                  Constants::DESIGN_HEIGHT - 14 - SidebarButton::HEIGHT);
    // Back starts hidden because the history is empty until a first screen has been entered.
    back->setLookImmediately(SidebarButton::Look::Removed);

    // Between the drawer pages and back: the mark of a download under way.
    _updateMark = new UpdateProgressMark(this);
    _updateMark->setObjectName(QStringLiteral("update_progress_mark"));
    _updateMark->setPos(0, 566);

    // A section whose screen this build does not have shows no button for it.
    if (!ScreenFactory::has(ScreenFactory::Kind::Search))
        button(QStringLiteral("search_btn"))->setLookImmediately(SidebarButton::Look::Removed);
    // The button is hidden rather than left out, so button() still finds it by name and the
    // handlers need no special case.
    if (!ScreenFactory::has(ScreenFactory::Kind::Videos))
        button(QStringLiteral("videos_btn"))->setLookImmediately(SidebarButton::Look::Removed);

    // Connected after the buttons are made: the handler looks up the back button and uses it
    // without a null check.
    connect(NavManager::STATE_MACHINE(), &StateMachine::transitionComplete, this,
            &SideBarNav::handleNavStateChange);
}

// Makes a button as a child of the strip, which owns it from then on, and files it under its name.
// _order keeps the order of creation, which the hash does not. The click handler captures the
// name, so one function serves all the buttons.
SidebarButton *SideBarNav::addButton(const QString &name, const QString &icon, const QString &label,
                                     qreal y)
{
    auto *button = new SidebarButton(icon, label, this);
    button->setObjectName(name);
    button->setPos(0, y);
    _buttons.insert(name, button);
    _order.append(name);
    connect(button, &SidebarButton::clicked, this, [this, name] { handleButtonClick(name); });
    return button;
}

QRectF SideBarNav::boundingRect() const
{
    return QRectF(0, 0, WIDTH, Constants::DESIGN_HEIGHT);
}

void SideBarNav::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF strip = boundingRect();
    painter->fillRect(strip, STRIP_COLOUR);
    painter->fillRect(QRectF(0, 0, 1, strip.height()), STRIP_EDGE);
    // Hairlines between the button groups.
    const QColor rule(255, 255, 255, 28);
    // The rules sit in the gaps between fixed button positions: Home ends at 14 + 60 = 74 and
    // Explore starts at 98, Catalogue ends at 350 and Info starts at 374. Moving a button across a
    // gap means moving its rule too.
    painter->fillRect(QRectF(14, 84, WIDTH - 28, 1), rule);
    painter->fillRect(QRectF(14, 362, WIDTH - 28, 1), rule);
}

void SideBarNav::handleButtonClick(const QString &name)
{
    StateMachine *nav = NavManager::STATE_MACHINE();
    if (name == QLatin1String("home_btn")) {
        nav->changeState(Constants::PANEL_HOME);
    } else if (name == QLatin1String("explore_btn")) {
        // The back action sets this flag. It is cleared before the transition, so that a plain tap
        // on Explore does not pass for a return.
        NavManager::BACK_ACTIVE = false;
        nav->changeState(Constants::PANEL_EXPLORE);
    } else if (name == QLatin1String("search_btn")) {
        nav->changeState(Constants::PANEL_SEARCH);
    } else if (name == QLatin1String("videos_btn")) {
        nav->changeState(Constants::PANEL_VIDEOS);
    } else if (name == QLatin1String("info_btn")) {
        nav->changeState(Constants::PANEL_INFO);
    } else if (name == QLatin1String("contact_btn")) {
        nav->changeState(Constants::PANEL_CONTACT);
    } else if (name == QLatin1String("catalog_btn")) {
        openCatalogue();
    } else if (name == QLatin1String("back_btn")) {
        handleBackButtonClick();
    }
}

void SideBarNav::openCatalogue()
{
    // Emitted before the address is tried, so a request is reported even when opening it fails;
    // catalogueOpened() follows only on success.
    emit catalogueRequested();
    const QString address = Settings::current().catalogueUrl;
    if (!SystemServices::instance()->openUrl(address)) {
        qCWarning(lcShell) << "catalogue address cannot be opened:" << address;
        return;
    }
    emit catalogueOpened();
}

void SideBarNav::handleNavStateChange(const QString &, const QString &to)
{
    // The old mark is cleared before the new one is chosen. A state that picks no button, such as
    // the case study, gets the same button marked again at the end.
    if (_activeButton)
        _activeButton->enable();

    SidebarButton *back = button(QStringLiteral("back_btn"));
    // Entering a section replaces the whole history with its list screen, so a case study visited
    // earlier is dropped and back has nothing left to offer.
    auto enterSection = [this, back](const QString &buttonName, const QString &list,
                                     const QString &group) {
        _activeButton = button(buttonName);
        _activeSectionButton = _activeButton;
        back->remove();
        _history = {list};
        DataStore::set(CASE_STUDIES_GROUP, group);
    };

    // Home shares Explore's mark and history entry, so back from a case study opened after Home
    // leads to Explore.
    if (to == Constants::PANEL_EXPLORE || to == Constants::PANEL_HOME) {
        enterSection(QStringLiteral("explore_btn"), Constants::PANEL_EXPLORE,
                     QStringLiteral("all"));
    } else if (to == Constants::PANEL_SEARCH) {
        enterSection(QStringLiteral("search_btn"), Constants::PANEL_SEARCH,
                     QStringLiteral("search"));
    } else if (to == Constants::PANEL_VIDEOS) {
        enterSection(QStringLiteral("videos_btn"), Constants::PANEL_VIDEOS,
                     QStringLiteral("videos"));
    } else if (to == Constants::PANEL_SCAN) {
        // Scan is reached from the info page and has no button: the marks stay as they are.
        back->remove();
        _history = {Constants::PANEL_SCAN};
        DataStore::set(CASE_STUDIES_GROUP, QStringLiteral("scan"));
    } else if (to == Constants::PANEL_CASE_STUDY) {
        back->enable();
        // Returning from a drawer page enters the case study a second time. The check keeps
        // [explore, case study] at two entries.
        if (_history.isEmpty() || _history.last() != Constants::PANEL_CASE_STUDY)
            _history.append(Constants::PANEL_CASE_STUDY);
    } else if (to == Constants::PANEL_INFO) {
        // Neither the history nor _activeSectionButton changes for a drawer page, so the back
        // action can still find the screen and the section beneath it.
        _activeButton = button(QStringLiteral("info_btn"));
        back->enable();
    } else if (to == Constants::PANEL_CONTACT) {
        _activeButton = button(QStringLiteral("contact_btn"));
        back->enable();
    }

    if (_activeButton)
        _activeButton->setActive();
}

void SideBarNav::handleBackButtonClick()
{
    // Nothing to return to before the first screen has been entered.
    if (_history.isEmpty())
        return;

    NavManager::BACK_ACTIVE = true;
    StateMachine *nav = NavManager::STATE_MACHINE();
    const QString current = nav->state();

    // With the history [search, case study], back from the info page gives the case study. Back
    // from the case study itself finds that the last entry is the current state, and falls back to
    // search.
    QString target = _history.size() > 1 ? _history.last() : _history.first();
    if (target == current)
        target = _history.first();

    const bool fromDrawer = current == Constants::PANEL_INFO || current == Constants::PANEL_CONTACT;
    // The drawer is closed and the marks are put right before the state changes. The side panel's
    // own navigation handler only puts pages on show and does not close the drawer.
    if (fromDrawer && _sidePanel && _sidePanel->state() == QLatin1String("open")) {
        _sidePanel->closePanel();
        // When the target is a case study, the transition that follows enables back again.
        button(QStringLiteral("back_btn"))->remove();
        if (_activeButton)
            _activeButton->enable();
        if (_activeSectionButton) {
            _activeSectionButton->setActive();
            // The mark must move to the section before the transition. The case study picks no
            // button of its own, so handleNavStateChange() would otherwise mark Info or Contact
            // again.
            _activeButton = _activeSectionButton;
        }
    }

    nav->changeState(target);

    // Landing on the case study keeps it in the history, so that a later trip to the
    // drawer and back returns to it again rather than to the list.
    if (_history.size() > 1 && target != Constants::PANEL_CASE_STUDY)
        _history = {_history.first()};
}
