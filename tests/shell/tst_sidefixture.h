#pragma once

// What the sidebar and the drawer tests share: a shown stage with a manual animation
// clock, the drawer with its sidebar over a fake explore screen, the parts of the shell
// they work with, and pointer input sent through the view.

#include "core/constants.h"
#include "core/datastore.h"
#include "core/explorescreen.h"
#include "core/navmanager.h"
#include "core/screenfactory.h"
#include "platform/settings.h"
#include "platform/stage.h"
#include "platform/statemachine.h"
#include "platform/systemservices.h"
#include "shell/sidebarbutton.h"
#include "shell/sidebarnav.h"
#include "shell/sidepanel.h"
#include "toolkit/manualanimationdriver.h"

#include <QApplication>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QTest>

// An explore screen that only counts what the shell asks of it.
class FakeExplore : public ExploreScreen
{
public:
    qreal scroll = 0;
    int scrollTops = 0;
    void reset() override { scroll = 0; }
    void scrollTop() override
    {
        ++scrollTops;
        scroll = 0;
    }
    bool isReady() const override { return true; }
};

// The parts of the application shell the sidebar works with: every state opens or
// closes the drawer, Explore scrolls to the top unless the back action led there, and
// asking for Explore again scrolls to the top.
class MiniShell : public QObject
{
public:
    MiniShell(SidePanel *panel, FakeExplore *explore) : _panel(panel), _explore(explore)
    {
        StateMachine *nav = NavManager::STATE_MACHINE();
        const QStringList states = {Constants::PANEL_HOME,       Constants::PANEL_EXPLORE,
                                    Constants::PANEL_CASE_STUDY, Constants::PANEL_SCAN,
                                    Constants::PANEL_SEARCH,     Constants::PANEL_VIDEOS,
                                    Constants::PANEL_INFO,       Constants::PANEL_CONTACT};
        for (const QString &s : states)
            nav->addState(s, [this] { onNavStateChange(); });
        connect(nav, &StateMachine::transitionDenied, this,
                [this](const QString &from, const QString &) {
                    if (from == Constants::PANEL_EXPLORE)
                        _explore->scrollTop();
                });
    }

private:
    void onNavStateChange()
    {
        const QString state = NavManager::STATE_MACHINE()->state();
        if (state == Constants::PANEL_INFO || state == Constants::PANEL_CONTACT) {
            _panel->openPanel();
            return;
        }
        _panel->closePanel();
        if (state == Constants::PANEL_EXPLORE && !NavManager::BACK_ACTIVE)
            _explore->scrollTop();
        NavManager::BACK_ACTIVE = false;
    }

    SidePanel *_panel;
    FakeExplore *_explore;
};

// Base of the two test classes; its helpers are plain functions, not test slots.
class SideFixture : public QObject
{
protected:
    Stage *_stage = nullptr;
    ManualAnimationDriver *_driver = nullptr;
    SidePanel *_panel = nullptr;
    SideBarNav *_nav = nullptr;
    FakeExplore *_explore = nullptr;
    MiniShell *_shell = nullptr;

    // Once per test class.
    bool setUpStage()
    {
        _driver = new ManualAnimationDriver;
        _stage = new Stage(QSize(1024, 768));
        _stage->setTickerRunning(false);
        _stage->createView()->show();
        SystemServices::instance()->setMode(SystemServices::Mode::Record);
        return QTest::qWaitForWindowExposed(_stage->view());
    }
    void tearDownStage()
    {
        delete _stage;
        delete _driver;
    }

    // Each case starts from no navigation state, default settings and a fresh explore
    // screen; startDrawer() then builds the drawer and enters Explore as start-up does.
    void beginCase()
    {
        DataStore::clear();
        NavManager::reset();
        ScreenFactory::clear();
        // Every section has a screen, as in the full application.
        ScreenFactory::registerCreator(ScreenFactory::Kind::Search,
                                       [] { return new DisplayObject; });
        ScreenFactory::registerCreator(ScreenFactory::Kind::Videos,
                                       [] { return new DisplayObject; });
        Settings::current() = Settings::defaults();
        SystemServices::instance()->clearOpened();
        _explore = new FakeExplore;
        _explore->setParentItem(_stage->root());
    }
    void startDrawer()
    {
        _panel = new SidePanel(_stage->root());
        _panel->setZValue(1);
        _nav = _panel->sideBarNav();
        _shell = new MiniShell(_panel, _explore);
        // The first change runs no entry action, only the completion.
        machine()->changeState(Constants::PANEL_EXPLORE);
        step(600);
    }
    void endCase()
    {
        delete _shell;
        _shell = nullptr;
        delete _panel;
        _panel = nullptr;
        _nav = nullptr;
        delete _explore;
        _explore = nullptr;
        NavManager::reset();
    }

    StateMachine *machine() const { return NavManager::STATE_MACHINE(); }
    QString state() const { return machine()->state(); }
    void step(int ms) { _driver->advanceBy(ms); }
    void go(const QString &s)
    {
        machine()->changeState(s);
        step(600);
    }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
    {
        QWidget *viewport = _stage->view()->viewport();
        const QPointF local = _stage->view()->mapFromScene(at);
        QMouseEvent event(type, local, viewport->mapToGlobal(local), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    void press(QPointF at) { mouse(QEvent::MouseButtonPress, at, Qt::LeftButton); }
    void moveTo(QPointF at) { mouse(QEvent::MouseMove, at, Qt::LeftButton); }
    void release(QPointF at) { mouse(QEvent::MouseButtonRelease, at, Qt::NoButton); }
    void tapAt(QPointF at)
    {
        press(at);
        release(at);
    }
    static QPointF centreOf(QGraphicsItem *item)
    {
        return item->mapToScene(item->boundingRect().center());
    }
    // Taps a sidebar button by its instance name and lets the animations finish.
    void tapButton(const QString &name, int settleMs = 600)
    {
        tapAt(centreOf(_nav->button(name)));
        step(settleMs);
    }
};
