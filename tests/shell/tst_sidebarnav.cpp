/*
 * Taps the side bar's buttons and changes the navigation state, then checks that the state
 * machine, the white button, the back button, the history and the sliding drawer agree. The stage
 * is set up once for all cases, while init() and cleanup() begin and end a case with a newly
 * started drawer. Cases move either with tapButton(), which goes through a button, or with go(),
 * which names the target state. Main sections replace the history, a case study is added on top of
 * it, and the info and contact pages open in the drawer without entering it.
 */
#include "tst_sidefixture.h"

#include <QSignalSpy>

class TestSideBarNav : public SideFixture
{
    Q_OBJECT

    SidebarButton *button(const char *name) const
    {
        return _nav->button(QString::fromLatin1(name));
    }

    // Returns all the active buttons, in buttonNames() order. Comparing with a list of one name
    // therefore checks two things: that this button is white and that no other one is.
    QStringList whiteButtons() const
    {
        QStringList white;
        for (const QString &name : _nav->buttonNames()) {
            // look() gives the new look as soon as it is requested, so the result does not depend
            // on how far a fade has run.
            if (_nav->button(name)->look() == SidebarButton::Look::Active)
                white << name;
        }
        return white;
    }

private slots:
    void initTestCase() { QVERIFY(setUpStage()); }
    void cleanupTestCase() { tearDownStage(); }
    void init()
    {
        beginCase();
        startDrawer();
    }
    void cleanup() { endCase(); }

    // The buttons depend on which screens have creators when the drawer starts. init() has already
    // started one, so that case is ended and a new one begun with the factory cleared before
    // startDrawer(). cleanup() then ends the second case.
    void sectionsWithoutAScreenShowNoButton()
    {
        endCase();
        beginCase();
        ScreenFactory::clear();
        startDrawer();
        for (const char *name : {"search_btn", "videos_btn"}) {
            QCOMPARE(button(name)->look(), SidebarButton::Look::Removed);
            QVERIFY(!button(name)->isVisible());
        }
        // Home stays even with an empty factory, so only the sections that need a screen of their
        // own are taken away.
        QVERIFY(button("home_btn")->isVisible());
    }

    void startUpMarksExplore()
    {
        QCOMPARE(whiteButtons(), QStringList{"explore_btn"});
        QCOMPARE(_nav->activeSectionButton(), button("explore_btn"));
        QCOMPARE(button("back_btn")->look(), SidebarButton::Look::Removed);
        QVERIFY(!button("back_btn")->isVisible());
        // Explore is in the history from the start, which gives the first back a place to return
        // to.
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
        tapButton(buttonName);
        QCOMPARE(state(), expectedState);
    }

    // Home has no mark of its own here and shows explore as white. Scan leaves the marks as they
    // were, so explore stays white from start-up while the group still changes to scan.
    void sectionStates_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("white");
        QTest::addColumn<QString>("group");
        QTest::newRow("search") << Constants::PANEL_SEARCH << "search_btn"
                                << "search";
        QTest::newRow("videos") << Constants::PANEL_VIDEOS << "videos_btn"
                                << "videos";
        QTest::newRow("home marks explore") << Constants::PANEL_HOME << "explore_btn"
                                            << "all";
        QTest::newRow("scan keeps the marks") << Constants::PANEL_SCAN << "explore_btn"
                                              << "scan";
    }
    void sectionStates()
    {
        QFETCH(QString, target);
        QFETCH(QString, white);
        QFETCH(QString, group);
        // Starting from a case study puts the back button on show and a second entry in the
        // history, so that the change to the target has both to clear.
        go(Constants::PANEL_CASE_STUDY);
        QCOMPARE(button("back_btn")->look(), SidebarButton::Look::Normal);

        go(target);
        QCOMPARE(whiteButtons(), QStringList{white});
        QCOMPARE(DataStore::getString("caseStudiesGroup"), group);
        // The history is replaced, not extended: explore and case study become just search, for
        // example. Home is entered as explore.
        QCOMPARE(_nav->history(),
                 QStringList{target == Constants::PANEL_HOME ? Constants::PANEL_EXPLORE : target});
        QCOMPARE(button("back_btn")->look(), SidebarButton::Look::Removed);
        QVERIFY(!button("back_btn")->isVisible());
    }

    // Back must return to the list where the user left it. The offset of 480 has to survive, and
    // scrollTop() must not be called at all, not even with the offset restored afterwards.
    void backFromDesignKeepsScrollPosition()
    {
        _explore->scroll = 480;
        go(Constants::PANEL_CASE_STUDY);
        QCOMPARE(_nav->history(),
                 (QStringList{Constants::PANEL_EXPLORE, Constants::PANEL_CASE_STUDY}));
        QVERIFY(button("back_btn")->isVisible());
        QCOMPARE(button("back_btn")->opacity(), 1.0);
        QCOMPARE(whiteButtons(), QStringList{"explore_btn"});

        tapButton("back_btn");
        QCOMPARE(state(), Constants::PANEL_EXPLORE);
        QCOMPARE(_explore->scroll, 480.0);
        QCOMPARE(_explore->scrollTops, 0);
        QCOMPARE(_nav->history(), QStringList{Constants::PANEL_EXPLORE});
        QCOMPARE(button("back_btn")->look(), SidebarButton::Look::Removed);
        QVERIFY(!button("back_btn")->isVisible());
    }

    // Going to explore by its own button is not a back, so the list goes from 480 to 0 even when
    // the back flag is still set from earlier.
    void exploreButtonScrollsToTop()
    {
        go(Constants::PANEL_CASE_STUDY);
        _explore->scroll = 480;
        NavManager::BACK_ACTIVE = true; // left over from an earlier back
        tapButton("explore_btn");
        QCOMPARE(state(), Constants::PANEL_EXPLORE);
        QCOMPARE(_explore->scroll, 0.0);
    }

    // Covers back through two levels. The history is search, then case study; info opens the
    // drawer over it. The first back closes the drawer and stays at the case study, the second one
    // leaves it for search.
    void searchDesignInfoBackBack()
    {
        go(Constants::PANEL_SEARCH);
        go(Constants::PANEL_CASE_STUDY);
        tapButton("info_btn");
        QCOMPARE(_panel->state(), SidePanel::OPEN);
        QCOMPARE(whiteButtons(), QStringList{"info_btn"});

        tapButton("back_btn");
        QCOMPARE(state(), Constants::PANEL_CASE_STUDY);
        QCOMPARE(_panel->state(), SidePanel::CLOSED);
        QCOMPARE(_panel->panel()->x(), qreal(SidePanel::CLOSED_POSITION));
        QCOMPARE(button("back_btn")->look(), SidebarButton::Look::Normal);
        QVERIFY(button("back_btn")->isVisible());
        // The mark returns to the section the case study was opened from, not to explore.
        QCOMPARE(whiteButtons(), QStringList{"search_btn"});

        tapButton("back_btn");
        QCOMPARE(state(), Constants::PANEL_SEARCH);
        QCOMPARE(_nav->history(), QStringList{Constants::PANEL_SEARCH});
        QCOMPARE(DataStore::getString("caseStudiesGroup"), QString("search"));
    }

    // Opening the drawer twice must leave nothing behind in the history. If either page were
    // added, the last back would end there instead of at videos.
    void drawerTwiceFromDesignReturnsToDesign()
    {
        go(Constants::PANEL_VIDEOS);
        go(Constants::PANEL_CASE_STUDY);
        for (const char *page : {"info_btn", "contact_btn"}) {
            tapButton(page);
            QCOMPARE(_panel->state(), SidePanel::OPEN);
            tapButton("back_btn");
            QCOMPARE(state(), Constants::PANEL_CASE_STUDY);
        }
        tapButton("back_btn");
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
        tapButton(page);
        QCOMPARE(whiteButtons(), QStringList{page});

        tapButton("back_btn");
        QCOMPARE(state(), Constants::PANEL_EXPLORE);
        QCOMPARE(whiteButtons(), QStringList{"explore_btn"});
        // Checks look and tint separately: the look changes at once, while the tint shows that the
        // fade has also reached its end, 0 for normal and 1 for white.
        QCOMPARE(_nav->button(page)->look(), SidebarButton::Look::Normal);
        QCOMPARE(_nav->button(page)->tint(), 0.0);
        QCOMPARE(button("explore_btn")->tint(), 1.0);
        QCOMPARE(_explore->scroll, 300.0);
        QCOMPARE(_panel->state(), SidePanel::CLOSED);
    }

    // Contact takes the place of info in the drawer. As neither page enters the history, a single
    // back leads to explore and not to info.
    void infoToContactMovesTheMark()
    {
        tapButton("info_btn");
        tapButton("contact_btn");
        QCOMPARE(whiteButtons(), QStringList{"contact_btn"});
        QCOMPARE(_nav->history(), QStringList{Constants::PANEL_EXPLORE});
        tapButton("back_btn");
        QCOMPARE(state(), Constants::PANEL_EXPLORE);
        QCOMPARE(whiteButtons(), QStringList{"explore_btn"});
    }

    // Both rows tap the button of the state already in force. No transition may complete in
    // either, but explore still scrolls its list from 250 to 0, while info leaves it at 250.
    void tappingTheWhiteButton_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<int>("scrollTops");
        QTest::newRow("explore scrolls to the top")
            << Constants::PANEL_EXPLORE << "explore_btn" << 1;
        QTest::newRow("info does nothing") << Constants::PANEL_INFO << "info_btn" << 0;
    }
    void tappingTheWhiteButton()
    {
        QFETCH(QString, start);
        QFETCH(QString, buttonName);
        QFETCH(int, scrollTops);
        // Start-up already ends in explore, so only the info row has to move first.
        if (state() != start)
            go(start);
        _explore->scroll = 250;
        const QString panelState = _panel->state();
        // Created after the move above, so that the move's own transition is not counted.
        QSignalSpy completed(machine(), &StateMachine::transitionComplete);

        tapButton(buttonName);
        QCOMPARE(state(), start);
        QCOMPARE(completed.count(), 0);
        QCOMPARE(_explore->scrollTops, scrollTops);
        QCOMPARE(_explore->scroll, scrollTops ? 0.0 : 250.0);
        QCOMPARE(_panel->state(), panelState);
        QCOMPARE(whiteButtons(), QStringList{buttonName});
    }

    // The catalogue opens outside the application, so its button must leave the state, the history
    // and every button's look as they were. A case study is the starting point because the back
    // button is then visible too.
    void catalogueButtonChangesNothing()
    {
        go(Constants::PANEL_CASE_STUDY);
        Settings::current().catalogueUrl = "https://catalogue.example/publication/2016";
        QSignalSpy opened(_nav, &SideBarNav::catalogueOpened);
        QSignalSpy completed(machine(), &StateMachine::transitionComplete);
        // Taken before the tap, to compare each button with its own earlier look.
        QHash<QString, SidebarButton::Look> looks;
        for (const QString &name : _nav->buttonNames())
            looks.insert(name, _nav->button(name)->look());

        tapButton("catalog_btn");
        QCOMPARE(opened.count(), 1);
        QCOMPARE(SystemServices::instance()->opened(),
                 QList<QUrl>{QUrl("https://catalogue.example/publication/2016")});
        QCOMPARE(completed.count(), 0);
        QCOMPARE(state(), Constants::PANEL_CASE_STUDY);
        QCOMPARE(_nav->history(),
                 (QStringList{Constants::PANEL_EXPLORE, Constants::PANEL_CASE_STUDY}));
        for (const QString &name : _nav->buttonNames())
            QCOMPARE(_nav->button(name)->look(), looks.value(name));
        QCOMPARE(button("catalog_btn")->tint(), 0.0);
    }

    // An address with the file scheme is not opened: the signal stays silent and nothing reaches
    // the system services.
    void catalogueAddressThatCannotOpen()
    {
        Settings::current().catalogueUrl = "file:///etc/passwd";
        QSignalSpy opened(_nav, &SideBarNav::catalogueOpened);
        tapButton("catalog_btn");
        QCOMPARE(opened.count(), 0);
        QVERIFY(SystemServices::instance()->opened().isEmpty());
    }

    void infoThenScanKeepsInfoMarked()
    {
        tapButton("info_btn");
        // The info page's scan link changes the state directly.
        go(Constants::PANEL_SCAN);
        // The state was changed without the back button, yet the drawer closes, and scan becomes
        // the only entry in the history. The info button keeps its mark because scan has no button
        // to move it to.
        QCOMPARE(_panel->state(), SidePanel::CLOSED);
        QCOMPARE(_nav->history(), QStringList{Constants::PANEL_SCAN});
        QCOMPARE(whiteButtons(), QStringList{"info_btn"});
        QCOMPARE(DataStore::getString("caseStudiesGroup"), QString("scan"));
        QCOMPARE(button("back_btn")->look(), SidebarButton::Look::Removed);

        // Shows that scan works as a section to return to: the case study goes on top of it and
        // back leads to scan again.
        go(Constants::PANEL_CASE_STUDY);
        tapButton("back_btn");
        QCOMPARE(state(), Constants::PANEL_SCAN);
    }

    // A button that is being removed is still on the screen during its fade. It must ignore taps
    // from the moment of removal, or a late tap would trigger another back.
    void removedButtonTakesNoTaps()
    {
        go(Constants::PANEL_CASE_STUDY);
        SidebarButton *back = button("back_btn");
        // The position is taken while the button is shown and kept in scene coordinates, so the
        // later tap lands on the spot where it was.
        const QPointF at = back->mapToScene(back->boundingRect().center());
        go(Constants::PANEL_SEARCH);
        go(Constants::PANEL_CASE_STUDY);
        // Leave for the list and tap the back button while it is still fading out.
        machine()->changeState(Constants::PANEL_SEARCH);
        step(100);
        // Both checks make sure the fade is still running; once the button is hidden, the tap
        // below would prove nothing.
        QVERIFY(back->isVisible());
        QVERIFY(back->opacity() > 0);
        QSignalSpy clicked(back, &SidebarButton::clicked);
        tapAt(at);
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(state(), Constants::PANEL_SEARCH);
        // After 400 in all the fade is over and the button is really hidden, not just transparent.
        step(300);
        QVERIFY(!back->isVisible());
    }

    // Lists the end of each fade. Active keeps full opacity but loses the hand cursor, and only
    // the removed button ends up invisible.
    void looksFade_data()
    {
        QTest::addColumn<int>("look");
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<qreal>("tint");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("handCursor");
        QTest::newRow("enable") << int(SidebarButton::Look::Normal) << 1.0 << 0.0 << true << true;
        QTest::newRow("active") << int(SidebarButton::Look::Active) << 1.0 << 1.0 << true << false;
        QTest::newRow("remove") << int(SidebarButton::Look::Removed) << 0.0 << 0.0 << false
                                << false;
    }
    void looksFade()
    {
        QFETCH(int, look);
        QFETCH(qreal, opacity);
        QFETCH(qreal, tint);
        QFETCH(bool, visible);
        QFETCH(bool, handCursor);
        // A button on its own, without a side bar, so nothing else sets its look.
        SidebarButton b(QStringLiteral("shell/home.svg"), QStringLiteral("Home"));
        // From a look different from the target, so that something must fade.
        b.setLookImmediately(look == int(SidebarButton::Look::Normal)
                                 ? SidebarButton::Look::Removed
                                 : SidebarButton::Look::Normal);
        switch (SidebarButton::Look(look)) {
        case SidebarButton::Look::Normal:
            b.enable();
            break;
        case SidebarButton::Look::Active:
            b.setActive();
            break;
        case SidebarButton::Look::Removed:
            b.remove();
            break;
        }
        // The look is already the new one before any time has passed; only opacity and tint follow
        // gradually.
        QCOMPARE(int(b.look()), look);
        step(120);
        QVERIFY(b.opacity() > 0.0 && b.opacity() <= 1.0);
        // Holds for the removed row too: at 120 the button is still fading and must not be hidden
        // yet. By 320 the final values are reached.
        QVERIFY(b.isVisible());
        step(200);
        QCOMPARE(b.opacity(), opacity);
        QCOMPARE(b.tint(), tint);
        QCOMPARE(b.isVisible(), visible);
        // hasCursor() is asked first, so a button whose cursor has been unset counts as having no
        // hand.
        QCOMPARE(b.hasCursor() && b.cursor().shape() == Qt::PointingHandCursor, handCursor);
    }
};

QTEST_MAIN(TestSideBarNav)
#include "tst_sidebarnav.moc"
