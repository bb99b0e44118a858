/*
 * Drives the sliding drawer with pointer input and hand-moved time, and checks where it stands,
 * which page it carries and which navigation state results. Requests reach the drawer by direct
 * openPanel() and closePanel() calls, or through the state machine, whose states MiniShell turns
 * into those calls. Two kinds of time matter: step() advances the animations, while advanceFrame()
 * on the stage lets a drag take effect, so a pointer move shows nothing until a frame has passed.
 * The stage and the light screen last for the whole class; the drawer and the navigation state
 * start afresh in each case, with startDrawer() called by the case itself once its settings and
 * page creators are in place.
 */
#include "tst_sidefixture.h"

#include "platform/accessibleitem.h"
#include "platform/tween.h"
#include "shell/pagehost.h"

#include <QDir>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneEvent>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>

// QTest runs the private slots as tests, so the helpers above them must stay ordinary functions.
class TestSidePanel : public SideFixture
{
    Q_OBJECT

    QGraphicsRectItem *_screen = nullptr;

    // The drawer's offset is 0 when fully open and -685 when closed; values between belong to a
    // slide or a drag.
    qreal panelX() const { return _panel->panel()->x(); }

    // Qt reports the second press of a double click as MouseButtonDblClick instead of a second
    // MouseButtonPress, so the sequence is press, release, double click, release.
    void doubleTapAt(QPointF at)
    {
        tapAt(at);
        mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
        release(at);
    }

    // A drag on the drawer background, one frame per 10 pixels, released where it ends.
    void drag(qreal fromX, qreal toX)
    {
        const qreal y = 400;
        press({fromX, y});
        const qreal stepX = toX > fromX ? 10 : -10;
        // Stops once less than 10 pixels remain. From 400 to 340 it visits 390, 380 and so on to
        // 340, six moves; the extra move after the loop reaches toX exactly when the distance is
        // no multiple of 10.
        for (qreal x = fromX; std::abs(x - toX) >= 10;) {
            x += stepX;
            moveTo({x, y});
            _stage->advanceFrame();
        }
        moveTo({toX, y});
        _stage->advanceFrame();
        release({toX, y});
    }

    // Paints the scene straight into an image of the stage's size, so scene coordinates serve as
    // pixel coordinates in the picture checks. The black fill shows wherever no item paints.
    QImage render()
    {
        QImage image(_stage->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                               QPainter::TextAntialiasing);
        _stage->scene()->render(&painter, QRectF(), _stage->scene()->sceneRect());
        return image;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(setUpStage());
        // A light screen under the drawer, so that the blocker's shade shows in pictures.
        _screen = new QGraphicsRectItem(0, 0, 1024, 768, _stage->root());
        _screen->setBrush(QColor(0xEE, 0xF1, 0xF4));
        _screen->setPen(Qt::NoPen);
        // Below the explore screen, which keeps the default 0, and the drawer, which startDrawer()
        // puts at 1.
        _screen->setZValue(-1);
    }
    void cleanupTestCase() { tearDownStage(); }

    void init()
    {
        // Must come first, because beginCase() puts the settings back to their defaults and would
        // wipe the version and build date set here.
        beginCase();
        Settings::current().version = "1.6.8";
        Settings::current().buildDate = "11MAR16";
    }
    void cleanup() { endCase(); }

    void startsClosedWithOnlyTheSidebarShowing()
    {
        startDrawer();
        QCOMPARE(_panel->state(), SidePanel::CLOSED);
        // The side bar sits at 685 inside the sliding panel, so an offset of -685 puts its left
        // edge at scene 0 and leaves just its 55 pixels on screen.
        QCOMPARE(panelX(), -685.0);
        QCOMPARE(_nav->mapToScene(QPointF(0, 0)), QPointF(0, 0));
        QCOMPARE(_nav->mapToScene(QPointF(SideBarNav::WIDTH, 0)).x(), 55.0);
        QVERIFY(!_panel->blocker()->isVisible());
        // Besides being hidden, the closed drawer's blocker is parked one full screen width to the
        // left.
        QCOMPARE(_panel->blocker()->x(), -1024.0);
        QCOMPARE(_panel->blockerItem()->boundingRect().width(), 1024.0);
        QCOMPARE(_nav->sidePanel(), _panel);
        QCOMPARE(_panel->currentPage(), nullptr);
    }

    void opensAndCloses()
    {
        startDrawer();
        // Called directly, not through a navigation state, so this case covers the drawer alone.
        // state() changes at once, ahead of the animation.
        _panel->openPanel();
        QCOMPARE(_panel->state(), SidePanel::OPEN);
        // 250 ms falls inside the slide and 550 ms after its end, so the checks hold for any
        // duration between the two.
        step(250);
        QVERIFY(panelX() > -685 && panelX() < 0);
        QVERIFY(_panel->blocker()->isVisible());
        QVERIFY(_panel->blocker()->opacity() > 0 && _panel->blocker()->opacity() < 1);
        step(300);
        QCOMPARE(panelX(), 0.0);
        QCOMPARE(_panel->blocker()->x(), 0.0);
        QCOMPARE(_panel->blocker()->opacity(), 1.0);

        // Opening an open drawer is refused and moves nothing.
        _panel->openPanel();
        // A refused call must not start a tween even if its target equals the present position,
        // hence the check for running tweens and not just for the offset.
        QVERIFY(!Tween::isTweening(_panel->panel()));
        QVERIFY(!Tween::isTweening(_panel->blocker()));

        _panel->closePanel();
        QCOMPARE(_panel->state(), SidePanel::CLOSED);
        step(250);
        QVERIFY(panelX() > -685 && panelX() < 0);
        QVERIFY(_panel->blocker()->isVisible());
        // While fading out the blocker still covers the screen at 0; it is moved away to -1024
        // only when the closing ends.
        QCOMPARE(_panel->blocker()->x(), 0.0);
        step(300);
        QCOMPARE(panelX(), -685.0);
        QVERIFY(!_panel->blocker()->isVisible());
        QCOMPARE(_panel->blocker()->x(), -1024.0);

        _panel->closePanel();
        QVERIFY(!Tween::isTweening(_panel->panel()));
        QCOMPARE(_panel->state(), SidePanel::CLOSED);
    }

    // The open drawer's shade covers the screen under it for assistive technology as
    // for the finger; the side bar above the shade stays in reach.
    void openDrawerHidesTheScreenBelowFromAssistiveTechnology()
    {
        startDrawer();
        // A named control on the screen under the drawer (its square gives it an area).
        auto *control = new DisplayObject(_stage->root());
        // Above the light screen at -1 but below the drawer at 1, so the blocker covers it when
        // the drawer is open.
        control->setZValue(-0.5);
        new QGraphicsRectItem(600, 300, 80, 80, control);
        AccessibleItem::describe(control, QAccessible::Button)->setName("Under the drawer");
        // Collects the names anew on each call, so the same check can be repeated as the drawer
        // opens and closes.
        const auto named = [this] {
            QStringList names;
            for (QGraphicsObject *item : AccessibleItem::shownItems(_stage->scene(), false))
                names << AccessibleItem::of(item)->name();
            return names;
        };
        QVERIFY(named().contains("Under the drawer"));
        QVERIFY(named().contains("Info"));
        _panel->openPanel();
        step(600);
        QVERIFY(!named().contains("Under the drawer"));
        QVERIFY(named().contains("Info"));
        _panel->closePanel();
        step(600);
        QVERIFY(named().contains("Under the drawer"));
        // The control hangs on the stage's root, which outlives the case, and endCase() does not
        // know of it; left there it would appear in the cases that follow.
        delete control;
    }

    // A close ends by hiding the blocker and parking it at -1024. When the drawer is reopened 200
    // ms into the close, that ending must no longer take effect; the 700 ms wait is long enough
    // for a leftover one to show itself.
    void reopeningWhileClosingEndsOpen()
    {
        startDrawer();
        _panel->openPanel();
        step(600);
        _panel->closePanel();
        step(200);
        _panel->openPanel();
        step(700);
        QCOMPARE(panelX(), 0.0);
        QVERIFY(_panel->blocker()->isVisible());
        QCOMPARE(_panel->blocker()->x(), 0.0);
        QCOMPARE(_panel->blocker()->opacity(), 1.0);
    }

    // beginCase() clears the factory and registers just Search and Videos, so there is no creator
    // for either drawer page and PageHost stands in. The cast gives null for any other page type.
    void placeholderPagesCarryTheirTitles()
    {
        startDrawer();
        go(Constants::PANEL_INFO);
        auto *info = qobject_cast<PageHost *>(_panel->currentPage());
        QVERIFY(info);
        QCOMPARE(info->title(), QString("Information"));
        QCOMPARE(info->parentItem(), _panel->panel());
        go(Constants::PANEL_CONTACT);
        auto *contact = qobject_cast<PageHost *>(_panel->currentPage());
        QVERIFY(contact);
        QCOMPARE(contact->title(), QString("Contact"));
    }

    void registeredPagesAreUsed()
    {
        // The creators below write to these locals by reference, so they may run only while this
        // function is active; the next beginCase() drops them from the factory.
        DisplayObject *info = nullptr;
        DisplayObject *contact = nullptr;
        ScreenFactory::registerCreator(ScreenFactory::Kind::InfoPage,
                                       [&info] { return info = new DisplayObject; });
        ScreenFactory::registerCreator(ScreenFactory::Kind::ContactPage,
                                       [&contact] { return contact = new DisplayObject; });
        startDrawer();
        // Made when the drawer first needs them, not with it.
        QVERIFY(!info && !contact);
        _panel->prepareDrawer();
        QVERIFY(info && contact);
        QCOMPARE(_panel->infoPage(), info);
        QCOMPARE(_panel->contactPage(), contact);
        // Shown only when asked for.
        QCOMPARE(info->scene(), nullptr);
        go(Constants::PANEL_CONTACT);
        QCOMPARE(_panel->currentPage(), contact);
        QCOMPARE(contact->scene(), _stage->scene());
    }

    // Both states make MiniShell call openPanel(), which an open drawer refuses, so the page
    // changes while the panel stays put.
    void infoToContactSwapsWithoutSliding()
    {
        startDrawer();
        go(Constants::PANEL_INFO);
        DisplayObject *info = _panel->currentPage();
        QSignalSpy infoRemoved(info, &DisplayObject::removedFromStage);

        // Not go(), which would run 600 ms of animation and hide a slide that had just started.
        machine()->changeState(Constants::PANEL_CONTACT);
        QCOMPARE(_panel->state(), SidePanel::OPEN);
        QCOMPARE(_panel->currentPage(), _panel->contactPage());
        // Names the property, so a tween of something other than the position is allowed here.
        QVERIFY(!Tween::isTweening(_panel->panel(), "x"));
        // Samples the whole 600 ms, since a slide out and back would pass a single check at the
        // end.
        for (int i = 0; i < 6; ++i) {
            step(100);
            QCOMPARE(panelX(), 0.0);
        }
        QCOMPARE(info->scene(), nullptr);
        QCOMPARE(infoRemoved.count(), 1);
        QCOMPARE(_panel->contactPage()->scene(), _stage->scene());
    }

    void pageStaysWhileClosedAndReturnsUnchanged()
    {
        startDrawer();
        go(Constants::PANEL_INFO);
        DisplayObject *info = _panel->currentPage();
        // A dynamic property marks this very object: a page built anew would return 0 instead of
        // 120.
        info->setProperty("scrolled", 120);

        go(Constants::PANEL_SCAN); // the info page's scan link
        QCOMPARE(_panel->state(), SidePanel::CLOSED);
        QCOMPARE(panelX(), -685.0);
        QCOMPARE(_panel->currentPage(), info);

        go(Constants::PANEL_INFO);
        QCOMPARE(_panel->currentPage(), info);
        QCOMPARE(info->property("scrolled").toInt(), 120);
        QCOMPARE(panelX(), 0.0);
    }

    // Each row is one way to dismiss the drawer, and all must end in the state that was current
    // before Info was opened.
    void dismissalsEqualBack_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("back button") << "back";
        QTest::newRow("tap on the blocker") << "blocker";
        QTest::newRow("drag 60 pixels") << "drag";
    }
    void dismissalsEqualBack()
    {
        QFETCH(QString, how);
        startDrawer();
        // Builds the path Explore, Search, case study, Info. Dismissing the drawer must go back
        // one step to the case study, and one more back must reach Search.
        go(Constants::PANEL_SEARCH);
        go(Constants::PANEL_CASE_STUDY);
        tapButton("info_btn");
        QCOMPARE(_panel->state(), SidePanel::OPEN);

        // The open drawer ends at 740, which is 685 plus the 55 of the side bar, so x = 900 hits
        // the blocker. The drag covers 60 pixels to the left, enough to close.
        if (how == "back")
            tapButton("back_btn");
        else if (how == "blocker")
            tapAt({900, 400});
        else
            drag(400, 340);
        step(600);

        QCOMPARE(state(), Constants::PANEL_CASE_STUDY);
        QCOMPARE(_panel->state(), SidePanel::CLOSED);
        QCOMPARE(panelX(), -685.0);
        QVERIFY(!_panel->blocker()->isVisible());
        QCOMPARE(_nav->button("back_btn")->look(), SidebarButton::Look::Normal);
        // A case study has no button of its own here; the one for Search, the list it was reached
        // from, stays active.
        QCOMPARE(_nav->activeButton(), _nav->button("search_btn"));

        // And once more from the design: back to the list it came from.
        tapButton("back_btn");
        QCOMPARE(state(), Constants::PANEL_SEARCH);
    }

    void blockerFadingOutTakesNoTap()
    {
        startDrawer();
        // A scroll position other than 0 makes an unwanted scroll to the top visible.
        _explore->scroll = 200;
        go(Constants::PANEL_INFO);
        tapAt({900, 400});
        QCOMPARE(state(), Constants::PANEL_EXPLORE);
        step(100);
        QVERIFY(_panel->blocker()->isVisible());
        // A second tap during the fade would ask for Explore again and scroll to the top.
        QSignalSpy denied(machine(), &StateMachine::transitionDenied);
        tapAt({900, 400});
        QCOMPARE(denied.count(), 0);
        // Zero covers both routes in MiniShell: entering Explore, which scrolls unless BACK_ACTIVE
        // is set, and a denied request for Explore while already there.
        QCOMPARE(_explore->scrollTops, 0);
        QCOMPARE(_explore->scroll, 200.0);
    }

    // The limit for closing lies above 50 and at or below 60 pixels. heldAt is the offset after
    // one frame, the negated distance, except for a drag to the right, which leaves the drawer at
    // 0.
    void dragToClose_data()
    {
        QTest::addColumn<qreal>("distance"); // positive: to the left
        QTest::addColumn<bool>("closes");
        QTest::addColumn<qreal>("heldAt");
        QTest::newRow("40 px springs back") << 40.0 << false << -40.0;
        QTest::newRow("50 px springs back") << 50.0 << false << -50.0;
        QTest::newRow("60 px closes") << 60.0 << true << -60.0;
        QTest::newRow("to the right does not move") << -60.0 << false << 0.0;
    }
    void dragToClose()
    {
        QFETCH(qreal, distance);
        QFETCH(bool, closes);
        QFETCH(qreal, heldAt);
        startDrawer();
        _explore->scroll = 150;
        go(Constants::PANEL_INFO);

        const qreal from = 400;
        press({from, 400});
        // The press alone begins the drag, before any movement.
        QVERIFY(_panel->isDragging());
        moveTo({from - distance, 400});
        _stage->advanceFrame();
        QCOMPARE(panelX(), heldAt);
        release({from - distance, 400});
        QVERIFY(!_panel->isDragging());

        // A close gets 600 ms for the full slide; springing back has to be done within 300 ms.
        step(closes ? 600 : 300);
        if (closes) {
            QCOMPARE(_panel->state(), SidePanel::CLOSED);
            QCOMPARE(state(), Constants::PANEL_EXPLORE);
            QCOMPARE(panelX(), -685.0);
            // Closing by drag counts as going back, so Explore keeps its scroll position.
            QCOMPARE(_explore->scroll, 150.0);
        } else {
            QCOMPARE(_panel->state(), SidePanel::OPEN);
            QCOMPARE(state(), Constants::PANEL_INFO);
            QCOMPARE(panelX(), 0.0);
        }
    }

    // Starts from an offset of -40: after 120 ms the drawer is still on its way, after 270 ms it
    // is home.
    void springBackTakesAQuarterSecond()
    {
        startDrawer();
        go(Constants::PANEL_INFO);
        press({400, 400});
        moveTo({360, 400});
        _stage->advanceFrame();
        release({360, 400});
        step(120);
        QVERIFY(panelX() < 0 && panelX() > -40);
        step(150);
        QCOMPARE(panelX(), 0.0);
    }

    void dragFollowsThePointerOncePerFrame()
    {
        startDrawer();
        go(Constants::PANEL_INFO);
        press({400, 400});
        moveTo({370, 400});
        // The move has been delivered but no frame has passed, so the drawer has not moved yet.
        QCOMPARE(panelX(), 0.0);
        _stage->advanceFrame();
        QCOMPARE(panelX(), -30.0);
        moveTo({300, 400});
        moveTo({320, 400});
        _stage->advanceFrame();
        // Of several moves within one frame the last one counts: 320 - 400 = -80, and the 300 in
        // between never shows.
        QCOMPARE(panelX(), -80.0);
        // Back to the right of where it began: the drawer stays where it was.
        moveTo({450, 400});
        _stage->advanceFrame();
        QCOMPARE(panelX(), -80.0);
        moveTo({390, 400});
        _stage->advanceFrame();
        // The offset is measured from the press at 400, not from the previous position: 390 - 400
        // = -10.
        QCOMPARE(panelX(), -10.0);
        release({390, 400});
        step(300);
        QCOMPARE(panelX(), 0.0);
        // The drag had reached 80 pixels, past the limit, but ended at 10; the place of release
        // decides, so the drawer stays open.
        QCOMPARE(_panel->state(), SidePanel::OPEN);
        // The frame ticker no longer moves it.
        moveTo({200, 400});
        _stage->advanceFrame();
        QCOMPARE(panelX(), 0.0);
    }

    // The release comes at 900, over the blocker, but the scene sends it to the item that took the
    // press. The drag therefore ends there, and the blocker does not take it for a tap that
    // dismisses the drawer.
    void releaseRightOfTheDrawerEndsTheDrag()
    {
        startDrawer();
        go(Constants::PANEL_INFO);
        press({400, 400});
        moveTo({900, 400});
        _stage->advanceFrame();
        release({900, 400});
        QVERIFY(!_panel->isDragging());
        step(300);
        QCOMPARE(panelX(), 0.0);
        QCOMPARE(state(), Constants::PANEL_INFO);
    }

    void noDragWhileClosing()
    {
        startDrawer();
        go(Constants::PANEL_INFO);
        _panel->closePanel();
        step(100);
        const qreal x = panelX();
        QVERIFY(x < 0 && x > -685);
        // Press on the part of the drawer background still on screen.
        press({x + 600, 400});
        QVERIFY(!_panel->isDragging());
        moveTo({x + 500, 400});
        _stage->advanceFrame();
        release({x + 500, 400});
        step(600);
        // A drag that had begun would have set the offset on the frame above or sprung back to 0;
        // the close runs to its end instead.
        QCOMPARE(panelX(), -685.0);
    }

    // Grab, hover and wheel events reach the drawer's filters too; none of them is read
    // as a mouse event (a sanitiser build stops on the wrong cast), and none moves,
    // opens or closes anything, also in the middle of a drag.
    void eventsOtherThanMouseEventsChangeNothing_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("drawer background") << "background";
        QTest::newRow("blocker") << "blocker";
        QTest::newRow("logo") << "logo";
        QTest::newRow("maker link") << "link";
    }
    void eventsOtherThanMouseEventsChangeNothing()
    {
        QFETCH(QString, item);
        startDrawer();
        go(Constants::PANEL_INFO);
        QGraphicsItem *target = item == "background" ? _panel->backgroundItem()
                                : item == "blocker"  ? _panel->blockerItem()
                                : item == "logo"     ? _panel->logoItem()
                                                     : _panel->linkItem();
        QGraphicsScene *scene = _stage->scene();
        // QGraphicsScene::sendEvent() hands the event to the item through its scene event filters,
        // which is the path under test; no pointer position has to be hit.
        const auto sendAll = [&] {
            QEvent grab(QEvent::GrabMouse);
            scene->sendEvent(target, &grab);
            QGraphicsSceneHoverEvent hover(QEvent::GraphicsSceneHoverMove);
            hover.setScenePos(centreOf(target));
            scene->sendEvent(target, &hover);
            QGraphicsSceneWheelEvent wheel(QEvent::GraphicsSceneWheel);
            wheel.setScenePos(centreOf(target));
            wheel.setDelta(120);
            scene->sendEvent(target, &wheel);
        };
        sendAll();
        QCOMPARE(_panel->state(), SidePanel::OPEN);
        QCOMPARE(state(), Constants::PANEL_INFO);
        QVERIFY(!_panel->isDragging());
        // An opened link would show in this list, and a double tap on the logo would change the
        // version line, so these two checks cover the link and logo rows.
        QCOMPARE(SystemServices::instance()->opened(), QList<QUrl>());
        QCOMPARE(_panel->versionText(), QString("Version: 1.6.8"));

        // The same in the middle of a drag on the background: the drag goes on.
        press({400, 400});
        moveTo({350, 400});
        _stage->advanceFrame();
        QVERIFY(_panel->isDragging());
        sendAll();
        QVERIFY(_panel->isDragging());
        // 50 pixels is under the closing limit, so a drag that survived the extra events springs
        // back to 0.
        release({350, 400});
        step(300);
        QCOMPARE(panelX(), 0.0);
        QCOMPARE(state(), Constants::PANEL_INFO);
    }

    // One tap on the logo changes nothing; a double tap adds the build date and drops the word
    // before the version. The longer line stays when the drawer is closed and opened again.
    void versionLineAndDoubleTap()
    {
        startDrawer();
        go(Constants::PANEL_INFO);
        QCOMPARE(_panel->versionText(), QString("Version: 1.6.8"));
        tapAt(centreOf(_panel->logoItem()));
        QCOMPARE(_panel->versionText(), QString("Version: 1.6.8"));
        doubleTapAt(centreOf(_panel->logoItem()));
        QCOMPARE(_panel->versionText(), QString("1.6.8 11MAR16"));
        go(Constants::PANEL_EXPLORE);
        go(Constants::PANEL_CONTACT);
        QCOMPARE(_panel->versionText(), QString("1.6.8 11MAR16"));
    }

    void makerLinkOpensTheSite()
    {
        // Set after init() restored the defaults and before the drawer is built.
        Settings::current().makerUrl = "https://www.maker.example/playgrounds";
        startDrawer();
        go(Constants::PANEL_CONTACT);
        tapAt(centreOf(_panel->linkItem()));
        // setUpStage() put the services into Record mode, so the address is read back from the
        // list of opened ones, which beginCase() empties.
        QCOMPARE(SystemServices::instance()->opened(),
                 QList<QUrl>{QUrl("https://www.maker.example/playgrounds")});
        QCOMPARE(state(), Constants::PANEL_CONTACT);
        QCOMPARE(_panel->state(), SidePanel::OPEN);
    }

    // The last column names the one button that has to be drawn in white on that page.
    void drawerPictures_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("white");
        QTest::newRow("info") << Constants::PANEL_INFO << "drawer_info.png"
                              << "info_btn";
        QTest::newRow("contact") << Constants::PANEL_CONTACT << "drawer_contact.png"
                                 << "contact_btn";
        QTest::newRow("closed") << Constants::PANEL_EXPLORE << "drawer_closed.png"
                                << "explore_btn";
    }
    void drawerPictures()
    {
        QFETCH(QString, page);
        QFETCH(QString, file);
        QFETCH(QString, white);
        startDrawer();
        // Passing through Info first means the closed picture shows a drawer that has been opened
        // and closed again, not one that never moved.
        go(Constants::PANEL_INFO);
        go(page);
        const QImage shot = render();
        const QString dir =
            qEnvironmentVariable("CORVELLA_BINARY_DIR", QDir::tempPath()) + "/screens";
        // QImage::save() does not create folders, so the folder has to exist before the picture is
        // written.
        QDir().mkpath(dir);
        QVERIFY(shot.save(dir + "/" + file));

        const bool open = page != Constants::PANEL_EXPLORE;
        const int stripLeft = open ? 685 : 0;
        // 27 is about the middle of the 55 pixel strip, which starts at 685 when the drawer is
        // open and at 0 when it is closed.
        const QColor strip = shot.pixelColor(stripLeft + 27, 600);
        QVERIFY2(strip.blue() > strip.red() && strip.lightness() < 80, qPrintable(strip.name()));
        // Only the current button is drawn in white.
        auto whitePixels = [&shot](QGraphicsItem *button) {
            // QRect::right() and bottom() name the last pixel inside the rectangle, hence the <=
            // in the loops. Each comparison adds 0 or 1 to the count.
            const QRect icon = button->mapRectToScene(button->boundingRect()).toRect();
            int n = 0;
            for (int y = icon.top(); y <= icon.bottom(); ++y)
                for (int x = icon.left(); x <= icon.right(); ++x)
                    n += shot.pixelColor(x, y).lightness() > 235;
            return n;
        };
        for (const QString &name : _nav->buttonNames()) {
            if (name == "back_btn")
                continue;
            if (name == white)
                QVERIFY2(whitePixels(_nav->button(name)) > 40, qPrintable(name));
            else
                QVERIFY2(whitePixels(_nav->button(name)) == 0, qPrintable(name));
        }
        // Beside an open drawer the screen is shaded; closed it is untouched.
        const QColor beside = shot.pixelColor(900, 400);
        if (open) {
            // The bare screen colour has a lightness of 241, the mean of 0xEE and 0xF4, so a value
            // under 140 shows that the shade lies over it.
            QVERIFY2(beside.lightness() < 140, qPrintable(beside.name()));
            int titleInk = 0;
            // Counts bright pixels where the page title stands; more than 100 of the 6240 in this
            // area means that text was drawn.
            for (int y = 40; y < 80; ++y)
                for (int x = 44; x < 200; ++x)
                    titleInk += shot.pixelColor(x, y).lightness() > 220;
            QVERIFY(titleInk > 100);
        } else {
            QCOMPARE(beside, QColor(0xEE, 0xF1, 0xF4));
        }
    }
};

QTEST_MAIN(TestSidePanel)
#include "tst_sidepanel.moc"
