// The explore screen as assistive technology and the keyboard meet it: the application's
// side bar and the explore screen on a real catalogue, read through QAccessible from the
// stage's view, pressed through its actions and driven with Tab and Enter.

#include "cataloguefixture.h"
#include "manualanimationdriver.h"

#include "artwork/artwork.h"
#include "catalogue/explorepanel.h"
#include "catalogue/explorescroller.h"
#include "catalogue/playgroundresult.h"
#include "catalogue/swipeslider.h"
#include "content/database.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "core/navmanager.h"
#include "core/screenfactory.h"
#include "platform/accessibleitem.h"
#include "platform/keyboardfocus.h"
#include "platform/stage.h"
#include "platform/statemachine.h"
#include "shell/orvapp.h"
#include "update/updatepopup.h"

#include <QAccessible>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QTest>

namespace {
FixtureDesign design(const QString &id, const QString &title, const QString &city,
                     const QString &state)
{
    FixtureDesign d;
    d.id = id;
    d.title = title;
    d.city = city;
    d.state = state;
    d.thumbnail = CatalogueFixture::tilePath(id);
    return d;
}

struct Child
{
    QString name;
    QAccessible::Role role;
    QAccessibleInterface *iface;
};

// The application running on a catalogue of three designs under a band of two slides,
// with the explore screen ready and its entrance over.
struct App
{
    ManualAnimationDriver animations;
    CatalogueFixture fixture;
    Stage stage{QSize(1024, 768)};
    QGraphicsView *view = nullptr;
    ORVApp *app = nullptr;

    bool start()
    {
        const QList<FixtureDesign> designs{design("1", "Aspen Park", "Lakeside", "Ontario"),
                                           design("2", "Birch &amp; Pine", "Hull", ""),
                                           design("3", "Cedar Park", "", "Quebec")};
        for (const FixtureDesign &d : designs)
            fixture.writePicture(d.thumbnail, QSize(294, 163), QColor(90, 140, 60));
        const QList<FixtureFeature> features{{CatalogueFixture::slidePath(0), "1", 1},
                                             {CatalogueFixture::slidePath(1), "2", 2}};
        for (const FixtureFeature &f : features)
            fixture.writePicture(f.image, QSize(969, 768), QColor(200, 120, 40));
        fixture.makeCatalogue(designs, features);

        stage.setTickerRunning(false);
        view = stage.createView();
        view->show();
        NavManager::reset();
        ScreenFactory::clear();
        ScreenFactory::registerCreator(ScreenFactory::Kind::Explore,
                                       [] { return new ExplorePanel; });
        // The case study's place: the tests see that navigation reaches it.
        ScreenFactory::registerCreator(ScreenFactory::Kind::CaseStudy,
                                       [] { return new DisplayObject; });
        AppServices services;
        services.openDatabase = [](std::function<void()> ready) {
            QObject::connect(Database::getInstance(), &DatabaseNotifier::opened, qApp, ready,
                             Qt::SingleShotConnection);
            Database::connect(QStringLiteral("orv-db.db"));
        };
        app = new ORVApp(services);
        app->setParentItem(stage.root());
        if (!QTest::qWaitFor([this] { return app->isRunning(); }, 10000))
            return false;
        auto *explore = static_cast<ExplorePanel *>(app->explorePanel());
        SwipeSlider *slider = explore->swipeSlider();
        if (!QTest::qWaitFor([slider] { return slider->loadedCount() == 2; }, 10000))
            return false;
        animations.advanceBy(3000);
        return true;
    }
    ExplorePanel *explore() const { return static_cast<ExplorePanel *>(app->explorePanel()); }

    QList<Child> children() const
    {
        QList<Child> list;
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(view);
        for (int i = 0; root && i < root->childCount(); ++i) {
            QAccessibleInterface *child = root->child(i);
            list.append({child->text(QAccessible::Name), child->role(), child});
        }
        return list;
    }
    QStringList names() const
    {
        QStringList list;
        for (const Child &c : children())
            list.append(c.name);
        return list;
    }
    QAccessibleInterface *child(const QString &name) const
    {
        for (const Child &c : children()) {
            if (c.name == name)
                return c.iface;
        }
        return nullptr;
    }

    ~App()
    {
        delete app;
        ScreenFactory::clear();
    }
};
} // namespace

class TestExploreAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Artwork::loadFonts(); }

    // What the screen shows as controls, by name and role; the side bar's buttons for
    // screens this build lacks and its Back (no history yet) are not on show.
    void namesAndRoles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shown");
        QTest::newRow("side bar: home") << "Home" << true;
        QTest::newRow("side bar: explore") << "Explore" << true;
        QTest::newRow("side bar: catalogue") << "Catalogue" << true;
        QTest::newRow("side bar: info") << "Info" << true;
        QTest::newRow("side bar: contact") << "Contact" << true;
        QTest::newRow("side bar: no search screen") << "Search" << false;
        QTest::newRow("side bar: no videos screen") << "Videos" << false;
        QTest::newRow("side bar: back without history") << "Back" << false;
        QTest::newRow("band: previous") << "Previous" << true;
        QTest::newRow("band: next") << "Next" << true;
        QTest::newRow("tile: name, city and state") << "Aspen Park, Lakeside, Ontario" << true;
        QTest::newRow("tile: entities decoded, country without state")
            << "Birch & Pine, Hull, Canada" << true;
        QTest::newRow("tile: state alone") << "Cedar Park, Quebec" << true;
    }
    void namesAndRoles()
    {
        QFETCH(QString, name);
        QFETCH(bool, shown);
        App app;
        QVERIFY(app.start());
        QAccessibleInterface *child = app.child(name);
        QCOMPARE(child != nullptr, shown);
        if (!child)
            return;
        QCOMPARE(child->role(), QAccessible::Button);
        QVERIFY(child->isValid());
        QVERIFY(!child->state().disabled);
        QVERIFY(child->state().focusable);
        QVERIFY(child->actionInterface());
        // Its rectangle is where it shows in the window.
        const QRect window(app.view->viewport()->mapToGlobal(QPoint(0, 0)), app.view->size());
        QVERIFY(window.intersects(child->rect()));
        QCOMPARE(QAccessible::queryAccessibleInterface(app.view)->indexOfChild(child),
                 int(app.names().indexOf(name)));
    }

    // Column by column, then row by row: the side bar from the top, then the band's arrows,
    // then the tiles in the order of the list.
    void childrenInReadingOrder()
    {
        App app;
        QVERIFY(app.start());
        QStringList tiles;
        for (PlaygroundResult *tile : app.explore()->exploreScroller()->tiles())
            tiles.append(tile->accessibleName());
        QCOMPARE(app.names(), QStringList({"Home", "Explore", "Catalogue", "Info", "Contact",
                                           "Previous", "Next"}) +
                                  tiles);
    }

    void pressOnATileOpensItsCaseStudy()
    {
        App app;
        QVERIFY(app.start());
        QAccessibleInterface *tile = app.child("Cedar Park, Quebec");
        QVERIFY(tile);
        QVERIFY(tile->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
        tile->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(NavManager::STATE_MACHINE()->state(), Constants::PANEL_CASE_STUDY);
        QCOMPARE(DataStore::getString(QStringLiteral("current_playground_id")),
                 QStringLiteral("3"));
    }

    // Tab walks the same controls in the same order; Enter on a tile opens its design.
    void tabReachesEveryControlAndEnterOpensATile()
    {
        App app;
        QVERIFY(app.start());
        KeyboardFocus *focus = app.stage.keyboardFocus();
        const QStringList names = app.names();
        QStringList visited;
        for (int i = 0; i < names.size(); ++i) {
            QTest::keyClick(app.view, Qt::Key_Tab);
            QVERIFY(focus->focusItem());
            visited.append(AccessibleItem::of(focus->focusItem())->name());
        }
        QCOMPARE(visited, names);
        QTest::keyClick(app.view, Qt::Key_Tab);
        QCOMPARE(AccessibleItem::of(focus->focusItem())->name(), names.first());
        // Back from the first control to the last tile, and open it.
        QTest::keyClick(app.view, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(AccessibleItem::of(focus->focusItem())->name(), names.last());
        QVERIFY(focus->ring()->isVisible());
        const QPointer<PlaygroundResult> tile =
            qobject_cast<PlaygroundResult *>(focus->focusItem());
        QVERIFY(tile);
        QTest::keyClick(app.view, Qt::Key_Return);
        QCOMPARE(NavManager::STATE_MACHINE()->state(), Constants::PANEL_CASE_STUDY);
        QVERIFY(tile);
        QCOMPARE(DataStore::getString(QStringLiteral("current_playground_id")), tile->id());
    }

    // Space on a side bar button is its tap: Home goes home; the ring stays on it.
    void spaceOnASideBarButtonNavigates()
    {
        App app;
        QVERIFY(app.start());
        KeyboardFocus *focus = app.stage.keyboardFocus();
        auto *home = qobject_cast<QGraphicsObject *>(app.child("Home")->object());
        QVERIFY(focus->setFocusItem(home));
        QSignalSpy changes(NavManager::STATE_MACHINE(), &StateMachine::transitionComplete);
        QTest::keyClick(app.view, Qt::Key_Space);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().at(1).toString(), Constants::PANEL_HOME);
    }

    // The update dialog over the screen: only the dialog, named by its title, and its
    // buttons on show are in reach; its veil covers the rest.
    void updateDialogCoversTheScreen()
    {
        App app;
        QVERIFY(app.start());
        auto *popup = new UpdatePopup(nullptr);
        popup->setParentItem(app.stage.top());
        app.animations.advanceBy(1000);
        QStringList expected{QStringLiteral("Checking for updates")};
        for (const QString &name : popup->buttonsOnShow())
            expected.append(AccessibleItem::of(popup->button(name))->name());
        QVERIFY(expected.size() > 1);
        QCOMPARE(app.names(), expected);
        QCOMPARE(app.children().first().role, QAccessible::Dialog);
        QVERIFY(app.children().first().iface->state().modal);
        // Tab stays among the dialog's buttons.
        KeyboardFocus *focus = app.stage.keyboardFocus();
        QTest::keyClick(app.view, Qt::Key_Tab);
        QCOMPARE(focus->focusItem()->parentItem(), popup);
        delete popup;
        QVERIFY(app.names().contains(QStringLiteral("Home")));
    }
};

QTEST_MAIN(TestExploreAccessibility)
#include "tst_exploreaccessibility.moc"
