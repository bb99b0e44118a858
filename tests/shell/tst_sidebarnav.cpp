#include "platform/settings.h"
#include "platform/stage.h"
#include "platform/statemachine.h"
#include "platform/systemservices.h"
#include "shell/constants.h"
#include "shell/datastore.h"
#include "shell/explorescreen.h"
#include "shell/navmanager.h"
#include "shell/screenfactory.h"
#include "shell/sidebarbutton.h"
#include "shell/sidebarnav.h"
#include "shell/sidepanel.h"

#include <QAnimationDriver>
#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

namespace {
// Drives every animation from the test: time moves only in step(). A looping animation
// keeps the driver running, so that the animation clock never falls back to wall time
// between two tweens.
class ManualAnimationDriver : public QAnimationDriver
{
public:
    void begin()
    {
        install();
        auto *keepAlive = new QVariantAnimation(this);
        keepAlive->setStartValue(0.0);
        keepAlive->setEndValue(1.0);
        keepAlive->setDuration(1000);
        keepAlive->setLoopCount(-1);
        keepAlive->start();
    }
    qint64 elapsed() const override { return _elapsed; }
    void step(int ms)
    {
        for (int done = 0; done < ms; done += 10) {
            QCoreApplication::processEvents();
            _elapsed += 10;
            advance();
        }
        QCoreApplication::processEvents();
    }

private:
    qint64 _elapsed = 0;
};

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
        const QStringList states = {Constants::PANEL_HOME,   Constants::PANEL_EXPLORE,
                                    Constants::PANEL_CASE_STUDY, Constants::PANEL_SCAN,
                                    Constants::PANEL_SEARCH, Constants::PANEL_VIDEOS,
                                    Constants::PANEL_INFO,   Constants::PANEL_CONTACT};
        for (const QString &s : states)
            nav->addState(s, [this] { onNavStateChange(); });
        connect(nav, &StateMachine::transitionDenied, this, [this](const QString &from, const QString &) {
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
} // namespace

class TestSideBarNav : public QObject
{
    Q_OBJECT

    Stage *_stage = nullptr;
    ManualAnimationDriver *_driver = nullptr;
    SidePanel *_panel = nullptr;
    SideBarNav *_nav = nullptr;
    FakeExplore *_explore = nullptr;
    MiniShell *_shell = nullptr;

    StateMachine *machine() const { return NavManager::STATE_MACHINE(); }
    QString state() const { return machine()->state(); }
    SidebarButton *button(const char *name) const { return _nav->button(QString::fromLatin1(name)); }

    void go(const QString &s)
    {
        machine()->changeState(s);
        _driver->step(600);
    }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
    {
        QWidget *viewport = _stage->view()->viewport();
        const QPointF local = _stage->view()->mapFromScene(at);
        QMouseEvent event(type, local, viewport->mapToGlobal(local), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    void tapAt(QPointF at)
    {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    void tap(const char *name, int settleMs = 600)
    {
        SidebarButton *b = button(name);
        tapAt(b->mapToScene(b->boundingRect().center()));
        _driver->step(settleMs);
    }

    QStringList whiteButtons() const
    {
        QStringList white;
        for (const QString &name : _nav->buttonNames()) {
            if (_nav->button(name)->look() == SidebarButton::Look::Active)
                white << name;
        }
        return white;
    }

private slots:
    void initTestCase()
    {
        _driver = new ManualAnimationDriver;
        _driver->begin();
        _stage = new Stage(QSize(1024, 768));
        _stage->setTickerRunning(false);
        _stage->createView()->show();
        QVERIFY(QTest::qWaitForWindowExposed(_stage->view()));
        SystemServices::instance()->setMode(SystemServices::Mode::Record);
    }
    void cleanupTestCase()
    {
        delete _stage;
        _driver->uninstall();
        delete _driver;
    }

    void init()
    {
        DataStore::clear();
        NavManager::reset();
        ScreenFactory::clear();
        Settings::current() = Settings::defaults();
        SystemServices::instance()->clearOpened();
        _explore = new FakeExplore;
        _explore->setParentItem(_stage->root());
        _panel = new SidePanel(_stage->root());
        _panel->setZValue(1);
        _nav = _panel->sideBarNav();
        _shell = new MiniShell(_panel, _explore);
        // Start-up: the first change runs no entry action, only the completion.
        machine()->changeState(Constants::PANEL_EXPLORE);
        _driver->step(600);
    }
    void cleanup()
    {
        delete _shell;
        delete _panel;
        delete _explore;
        NavManager::reset();
    }

    void startUpMarksExplore()
    {
        QCOMPARE(whiteButtons(), QStringList{"explore_btn"});
        QCOMPARE(_nav->activeSectionButton(), button("explore_btn"));
        QCOMPARE(button("back_btn")->look(), SidebarButton::Look::Removed);
        QVERIFY(!button("back_btn")->isVisible());
        QCOMPARE(_nav->history(), QStringList{Constants::PANEL_EXPLORE});
        QCOMPARE(DataStore::getString("caseStudiesGroup"), QString("all"));
        QCOMPARE(_panel->state(), SidePanel::CLOSED);
        QCOMPARE(_nav->sidePanel(), _panel);
    }

    void buttonsChangeState_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<QString>("expectedState");
        QTest::newRow("home") << "home_btn" << Constants::PANEL_HOME;
        QTest::newRow("search") << "search_btn" << Constants::PANEL_SEARCH;
        QTest::newRow("videos") << "videos_btn" << Constants::PANEL_VIDEOS;
        QTest::newRow("info") << "info_btn" << Constants::PANEL_INFO;
        QTest::newRow("contact") << "contact_btn" << Constants::PANEL_CONTACT;
    }
    void buttonsChangeState()
    {
        QFETCH(QString, buttonName);
        QFETCH(QString, expectedState);
        tap(buttonName.toLatin1().constData());
        QCOMPARE(state(), expectedState);
    }

    void sectionStates_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("white");
        QTest::addColumn<QString>("group");
        QTest::newRow("search") << Constants::PANEL_SEARCH << "search_btn" << "search";
        QTest::newRow("videos") << Constants::PANEL_VIDEOS << "videos_btn" << "videos";
        QTest::newRow("home marks explore") << Constants::PANEL_HOME << "explore_btn" << "all";
        QTest::newRow("scan keeps the marks") << Constants::PANEL_SCAN << "explore_btn" << "scan";
    }
    void sectionStates()
    {
        QFETCH(QString, target);
        QFETCH(QString, white);
        QFETCH(QString, group);
        go(Constants::PANEL_CASE_STUDY);
        QCOMPARE(button("back_btn")->look(), SidebarButton::Look::Normal);

        go(target);
        QCOMPARE(whiteButtons(), QStringList{white});
        QCOMPARE(DataStore::getString("caseStudiesGroup"), group);
        QCOMPARE(_nav->history(), QStringList{target == Constants::PANEL_HOME ? Constants::PANEL_EXPLORE : target});
        QCOMPARE(button("back_btn")->look(), SidebarButton::Look::Removed);
        QVERIFY(!button("back_btn")->isVisible());
    }

    void backFromDesignKeepsScrollPosition()
    {
        _explore->scroll = 480;
        go(Constants::PANEL_CASE_STUDY);
        QCOMPARE(_nav->history(), (QStringList{Constants::PANEL_EXPLORE, Constants::PANEL_CASE_STUDY}));
        QVERIFY(button("back_btn")->isVisible());
        QCOMPARE(button("back_btn")->opacity(), 1.0);
        QCOMPARE(whiteButtons(), QStringList{"explore_btn"});

        tap("back_btn");
        QCOMPARE(state(), Constants::PANEL_EXPLORE);
        QCOMPARE(_explore->scroll, 480.0);
        QCOMPARE(_explore->scrollTops, 0);
        QCOMPARE(_nav->history(), QStringList{Constants::PANEL_EXPLORE});
        QCOMPARE(button("back_btn")->look(), SidebarButton::Look::Removed);
        QVERIFY(!button("back_btn")->isVisible());
    }

    void exploreButtonScrollsToTop()
    {
        go(Constants::PANEL_CASE_STUDY);
        _explore->scroll = 480;
        NavManager::BACK_ACTIVE = true; // left over from an earlier back
        tap("explore_btn");
        QCOMPARE(state(), Constants::PANEL_EXPLORE);
        QCOMPARE(_explore->scroll, 0.0);
    }

    void searchDesignInfoBackBack()
    {
        go(Constants::PANEL_SEARCH);
        go(Constants::PANEL_CASE_STUDY);
        tap("info_btn");
        QCOMPARE(_panel->state(), SidePanel::OPEN);
        QCOMPARE(whiteButtons(), QStringList{"info_btn"});

        tap("back_btn");
        QCOMPARE(state(), Constants::PANEL_CASE_STUDY);
        QCOMPARE(_panel->state(), SidePanel::CLOSED);
        QCOMPARE(_panel->panel()->x(), qreal(SidePanel::CLOSED_POSITION));
        QCOMPARE(button("back_btn")->look(), SidebarButton::Look::Normal);
        QVERIFY(button("back_btn")->isVisible());
        QCOMPARE(whiteButtons(), QStringList{"search_btn"});

        tap("back_btn");
        QCOMPARE(state(), Constants::PANEL_SEARCH);
        QCOMPARE(_nav->history(), QStringList{Constants::PANEL_SEARCH});
        QCOMPARE(DataStore::getString("caseStudiesGroup"), QString("search"));
    }

    void drawerTwiceFromDesignReturnsToDesign()
    {
        go(Constants::PANEL_VIDEOS);
        go(Constants::PANEL_CASE_STUDY);
        for (const char *page : {"info_btn", "contact_btn"}) {
            tap(page);
            QCOMPARE(_panel->state(), SidePanel::OPEN);
            tap("back_btn");
            QCOMPARE(state(), Constants::PANEL_CASE_STUDY);
        }
        tap("back_btn");
        QCOMPARE(state(), Constants::PANEL_VIDEOS);
    }

    void exploreInfoBackLeavesOnlyExploreWhite_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("info") << "info_btn";
        QTest::newRow("contact") << "contact_btn";
    }
    void exploreInfoBackLeavesOnlyExploreWhite()
    {
        QFETCH(QString, page);
        _explore->scroll = 300;
        tap(page.toLatin1().constData());
        QCOMPARE(whiteButtons(), QStringList{page});

        tap("back_btn");
        QCOMPARE(state(), Constants::PANEL_EXPLORE);
        QCOMPARE(whiteButtons(), QStringList{"explore_btn"});
        QCOMPARE(_nav->button(page)->look(), SidebarButton::Look::Normal);
        QCOMPARE(_nav->button(page)->tint(), 0.0);
        QCOMPARE(button("explore_btn")->tint(), 1.0);
        QCOMPARE(_explore->scroll, 300.0);
        QCOMPARE(_panel->state(), SidePanel::CLOSED);
    }

    void infoToContactMovesTheMark()
    {
        tap("info_btn");
        tap("contact_btn");
        QCOMPARE(whiteButtons(), QStringList{"contact_btn"});
        QCOMPARE(_nav->history(), QStringList{Constants::PANEL_EXPLORE});
        tap("back_btn");
        QCOMPARE(state(), Constants::PANEL_EXPLORE);
        QCOMPARE(whiteButtons(), QStringList{"explore_btn"});
    }

    void tappingTheWhiteButton_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<int>("scrollTops");
        QTest::newRow("explore scrolls to the top") << Constants::PANEL_EXPLORE << "explore_btn" << 1;
        QTest::newRow("info does nothing") << Constants::PANEL_INFO << "info_btn" << 0;
    }
    void tappingTheWhiteButton()
    {
        QFETCH(QString, start);
        QFETCH(QString, buttonName);
        QFETCH(int, scrollTops);
        if (state() != start)
            go(start);
        _explore->scroll = 250;
        const QString panelState = _panel->state();
        QSignalSpy completed(machine(), &StateMachine::transitionComplete);

        tap(buttonName.toLatin1().constData());
        QCOMPARE(state(), start);
        QCOMPARE(completed.count(), 0);
        QCOMPARE(_explore->scrollTops, scrollTops);
        QCOMPARE(_explore->scroll, scrollTops ? 0.0 : 250.0);
        QCOMPARE(_panel->state(), panelState);
        QCOMPARE(whiteButtons(), QStringList{buttonName});
    }

    void catalogueButtonChangesNothing()
    {
        go(Constants::PANEL_CASE_STUDY);
        Settings::current().catalogueUrl = "https://catalogue.example/publication/2016";
        QSignalSpy opened(_nav, &SideBarNav::catalogueOpened);
        QSignalSpy completed(machine(), &StateMachine::transitionComplete);
        QHash<QString, SidebarButton::Look> looks;
        for (const QString &name : _nav->buttonNames())
            looks.insert(name, _nav->button(name)->look());

        tap("catalog_btn");
        QCOMPARE(opened.count(), 1);
        QCOMPARE(SystemServices::instance()->opened(),
                 QList<QUrl>{QUrl("https://catalogue.example/publication/2016")});
        QCOMPARE(completed.count(), 0);
        QCOMPARE(state(), Constants::PANEL_CASE_STUDY);
        QCOMPARE(_nav->history(), (QStringList{Constants::PANEL_EXPLORE, Constants::PANEL_CASE_STUDY}));
        for (const QString &name : _nav->buttonNames())
            QCOMPARE(_nav->button(name)->look(), looks.value(name));
        QCOMPARE(button("catalog_btn")->tint(), 0.0);
    }

    void catalogueAddressThatCannotOpen()
    {
        Settings::current().catalogueUrl = "file:///etc/passwd";
        QSignalSpy opened(_nav, &SideBarNav::catalogueOpened);
        tap("catalog_btn");
        QCOMPARE(opened.count(), 0);
        QVERIFY(SystemServices::instance()->opened().isEmpty());
    }

    void infoThenScanKeepsInfoMarked()
    {
        tap("info_btn");
        // The info page's scan link changes the state directly.
        go(Constants::PANEL_SCAN);
        QCOMPARE(_panel->state(), SidePanel::CLOSED);
        QCOMPARE(_nav->history(), QStringList{Constants::PANEL_SCAN});
        QCOMPARE(whiteButtons(), QStringList{"info_btn"});
        QCOMPARE(DataStore::getString("caseStudiesGroup"), QString("scan"));
        QCOMPARE(button("back_btn")->look(), SidebarButton::Look::Removed);

        go(Constants::PANEL_CASE_STUDY);
        tap("back_btn");
        QCOMPARE(state(), Constants::PANEL_SCAN);
    }

    void removedButtonTakesNoTaps()
    {
        go(Constants::PANEL_CASE_STUDY);
        SidebarButton *back = button("back_btn");
        const QPointF at = back->mapToScene(back->boundingRect().center());
        go(Constants::PANEL_SEARCH);
        go(Constants::PANEL_CASE_STUDY);
        // Leave for the list and tap the back button while it is still fading out.
        machine()->changeState(Constants::PANEL_SEARCH);
        _driver->step(100);
        QVERIFY(back->isVisible());
        QVERIFY(back->opacity() > 0);
        QSignalSpy clicked(back, &SidebarButton::clicked);
        tapAt(at);
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(state(), Constants::PANEL_SEARCH);
        _driver->step(300);
        QVERIFY(!back->isVisible());
    }

    void looksFade_data()
    {
        QTest::addColumn<int>("look");
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<qreal>("tint");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("handCursor");
        QTest::newRow("enable") << int(SidebarButton::Look::Normal) << 1.0 << 0.0 << true << true;
        QTest::newRow("active") << int(SidebarButton::Look::Active) << 1.0 << 1.0 << true << false;
        QTest::newRow("remove") << int(SidebarButton::Look::Removed) << 0.0 << 0.0 << false << false;
    }
    void looksFade()
    {
        QFETCH(int, look);
        QFETCH(qreal, opacity);
        QFETCH(qreal, tint);
        QFETCH(bool, visible);
        QFETCH(bool, handCursor);
        SidebarButton b(QStringLiteral("shell/home.svg"), QStringLiteral("Home"));
        // From a look different from the target, so that something must fade.
        b.setLookImmediately(look == int(SidebarButton::Look::Normal) ? SidebarButton::Look::Removed
                                                                       : SidebarButton::Look::Normal);
        switch (SidebarButton::Look(look)) {
        case SidebarButton::Look::Normal: b.enable(); break;
        case SidebarButton::Look::Active: b.setActive(); break;
        case SidebarButton::Look::Removed: b.remove(); break;
        }
        QCOMPARE(int(b.look()), look);
        _driver->step(120);
        QVERIFY(b.opacity() > 0.0 && b.opacity() <= 1.0);
        QVERIFY(b.isVisible());
        _driver->step(200);
        QCOMPARE(b.opacity(), opacity);
        QCOMPARE(b.tint(), tint);
        QCOMPARE(b.isVisible(), visible);
        QCOMPARE(b.hasCursor() && b.cursor().shape() == Qt::PointingHandCursor, handCursor);
    }
};

QTEST_MAIN(TestSideBarNav)
#include "tst_sidebarnav.moc"
