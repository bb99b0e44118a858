// Which described display items assistive technology and the keyboard see, in what
// order, and what the view's accessible interface tells about them: a small scene of
// real items in a stage with its view.

#include "platform/accessibleitem.h"
#include "platform/displayobject.h"
#include "platform/keyboardfocus.h"
#include "platform/stage.h"

#include <QAccessible>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QTest>

namespace {
// A filled box that counts the presses it takes, as a control would.
class Box : public DisplayObject
{
public:
    Box(QRectF rect, QGraphicsItem *parent) : DisplayObject(parent), _rect(rect)
    {
        setFlag(ItemHasNoContents, false);
        setAcceptedMouseButtons(Qt::LeftButton);
    }
    QRectF boundingRect() const override { return _rect; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
    int presses = 0;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override
    {
        ++presses;
        event->accept();
    }

private:
    QRectF _rect;
};

struct Scene
{
    Stage stage{QSize(1024, 768)};
    QGraphicsView *view = nullptr;
    Scene()
    {
        stage.setTickerRunning(false);
        view = stage.createView();
        view->show();
    }
    Box *control(const QString &name, QRectF rect, QGraphicsItem *parent = nullptr)
    {
        auto *box = new Box(rect, parent ? parent : stage.root());
        AccessibleItem::describe(box, QAccessible::Button, name);
        return box;
    }
    QStringList shownNames() const
    {
        QStringList names;
        for (QGraphicsObject *item : AccessibleItem::shownItems(stage.scene()))
            names.append(AccessibleItem::of(item)->name());
        return names;
    }
    QStringList childNames() const
    {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
        QStringList names;
        for (int i = 0; iface && i < iface->childCount(); ++i)
            names.append(iface->child(i)->text(QAccessible::Name));
        return names;
    }
};
} // namespace

class TestAccessibleItem : public QObject
{
    Q_OBJECT

private slots:
    // Each row puts the item "b" out of sight in one way; "a" stays in sight throughout.
    void onlyItemsInSightAreShown_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("shown");
        QTest::newRow("in sight") << "none" << true;
        QTest::newRow("hidden") << "hidden" << false;
        QTest::newRow("parent hidden") << "parent hidden" << false;
        QTest::newRow("fully transparent") << "transparent" << false;
        QTest::newRow("parent transparent") << "parent transparent" << false;
        QTest::newRow("half transparent") << "half" << true;
        QTest::newRow("outside the scene") << "outside" << false;
        QTest::newRow("clipped out by a list") << "clipped" << false;
        QTest::newRow("unnamed") << "unnamed" << false;
        QTest::newRow("under a blocker") << "blocked" << false;
        QTest::newRow("blocker hidden") << "blocker hidden" << true;
        QTest::newRow("beside a blocker") << "beside blocker" << true;
    }
    void onlyItemsInSightAreShown()
    {
        QFETCH(QString, how);
        QFETCH(bool, shown);
        Scene scene;
        auto *holder = new DisplayObject(scene.stage.root());
        auto *clip = new Box(QRectF(0, 0, 400, 100), holder);
        clip->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
        scene.control("a", QRectF(10, 10, 50, 50), clip);
        Box *b = scene.control("b", QRectF(100, 10, 50, 50), clip);

        if (how == "hidden")
            b->setVisible(false);
        else if (how == "parent hidden")
            holder->setVisible(false);
        else if (how == "transparent")
            b->setOpacity(0);
        else if (how == "parent transparent")
            holder->setOpacity(0);
        else if (how == "half")
            b->setOpacity(0.5);
        else if (how == "outside")
            b->setPos(0, 900);
        else if (how == "clipped")
            b->setPos(500, 0);
        else if (how == "unnamed")
            AccessibleItem::of(b)->setName(QString());
        else if (how.contains("blocker") || how == "blocked") {
            // A dialog on the top layer: a veil over the left of the screen, the dialog's
            // own button above the veil.
            auto *dialog = new DisplayObject(scene.stage.top());
            AccessibleItem::describe(dialog, QAccessible::Dialog, "Dialog");
            auto *veil = new Box(QRectF(how == "beside blocker" ? 200 : 80, 0, 300, 768), dialog);
            AccessibleItem::describe(veil, QAccessible::NoRole)->setBlocker(true);
            veil->setZValue(-1);
            scene.control("ok", QRectF(300, 300, 80, 40), dialog);
            if (how == "blocker hidden")
                veil->setVisible(false);
        }
        const QStringList names = scene.shownNames();
        QVERIFY(names.contains("a") || how == "parent hidden" || how == "parent transparent");
        QCOMPARE(names.contains("b"), shown);
        if (how.contains("blocker") || how == "blocked") {
            // The dialog and what it holds above its veil stay in reach.
            QVERIFY(names.contains("Dialog"));
            QVERIFY(names.contains("ok"));
        }
        QCOMPARE(scene.childNames(), names);
    }

    void readingOrderFollowsColumnsThenRows()
    {
        Scene scene;
        // A side column of two buttons, and a panel beside it with a band over two rows of
        // two tiles, the tiles made in an order other than the reading one.
        auto *side = new DisplayObject(scene.stage.root());
        scene.control("side 2", QRectF(0, 100, 50, 50), side);
        scene.control("side 1", QRectF(0, 10, 50, 50), side);
        auto *panel = new DisplayObject(scene.stage.root());
        panel->setPos(60, 0);
        scene.control("tile 4", QRectF(200, 400, 150, 100), panel);
        scene.control("tile 1", QRectF(0, 250, 150, 100), panel);
        scene.control("tile 3", QRectF(0, 401, 150, 100), panel);
        scene.control("tile 2", QRectF(200, 252, 150, 100), panel);
        scene.control("band", QRectF(0, 0, 900, 200), panel);
        QCOMPARE(scene.shownNames(),
                 (QStringList{"side 1", "side 2", "band", "tile 1", "tile 2", "tile 3", "tile 4"}));
    }

    void itemTellsRectStateAndPress()
    {
        Scene scene;
        scene.view->resize(2048, 1536); // twice the scene's size
        scene.stage.fitView();
        Box *box = scene.control("Press me", QRectF(100, 50, 60, 40));
        bool on = false;
        AccessibleItem::describe(box, QAccessible::CheckBox)->setChecked([&on] { return on; });
        QAccessibleInterface *view = QAccessible::queryAccessibleInterface(scene.view);
        QCOMPARE(view->childCount(), 1);
        QAccessibleInterface *item = view->child(0);
        QCOMPARE(item->role(), QAccessible::CheckBox);
        QCOMPARE(item->parent(), view);
        QCOMPARE(view->indexOfChild(item), 0);
        const QPoint topLeft =
            scene.view->viewport()->mapToGlobal(scene.view->mapFromScene(100, 50));
        QCOMPARE(item->rect(), QRect(topLeft, QSize(120, 80)));
        QCOMPARE(view->childAt(topLeft.x() + 5, topLeft.y() + 5), item);
        QVERIFY(item->state().checkable);
        QVERIFY(!item->state().checked);
        on = true;
        QVERIFY(item->state().checked);

        // The press is a tap through the view; a disabled item takes none.
        QAccessibleActionInterface *actions = item->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(box->presses, 1);
        box->setEnabled(false);
        QVERIFY(item->state().disabled);
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(box->presses, 1);

        // A deleted item leaves the view's children, and its interface goes with it.
        delete box;
        QCOMPARE(view->childCount(), 0);
    }

    // A value that moves in steps is increased and decreased, not pressed; an unnamed
    // slider is nothing to assistive technology, and a disabled one does not move.
    void adjustableSliderIncreasesAndDecreases()
    {
        Scene scene;
        auto *box = new Box(QRectF(100, 50, 60, 40), scene.stage.root());
        AccessibleItem *description = AccessibleItem::describe(box, QAccessible::Slider);
        int value = 3;
        description->setAdjust([&value](int steps) { value += steps; });
        description->setValue([&value] { return QString::number(value); });
        QVERIFY(!description->isControl());
        description->setName(QStringLiteral("Level"));
        QVERIFY(description->isControl());
        QAccessibleInterface *item = QAccessible::queryAccessibleInterface(scene.view)->child(0);
        QCOMPARE(item->role(), QAccessible::Slider);
        QAccessibleActionInterface *actions = item->actionInterface();
        QVERIFY(actions);
        QCOMPARE(actions->actionNames(),
                 QStringList({QAccessibleActionInterface::increaseAction(),
                              QAccessibleActionInterface::decreaseAction()}));
        actions->doAction(QAccessibleActionInterface::increaseAction());
        actions->doAction(QAccessibleActionInterface::increaseAction());
        actions->doAction(QAccessibleActionInterface::decreaseAction());
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(value, 4);
        QCOMPARE(box->presses, 0);
        QCOMPARE(item->text(QAccessible::Value), QStringLiteral("4"));
        box->setEnabled(false);
        QVERIFY(!description->adjust(1));
        QCOMPARE(value, 4);
    }

    void pressNeverReachesACoveredItem()
    {
        Scene scene;
        Box *under = scene.control("under", QRectF(100, 100, 60, 60));
        // Something unnamed that takes presses, over the button.
        auto *cover = new Box(QRectF(0, 0, 400, 400), scene.stage.top());
        QVERIFY(!AccessibleItem::of(under)->press());
        QCOMPARE(under->presses, 0);
        QCOMPARE(cover->presses, 1);
    }

    void tabMovesTheRingAndEnterPresses()
    {
        Scene scene;
        Box *first = scene.control("first", QRectF(10, 10, 50, 50));
        Box *off = scene.control("unavailable", QRectF(100, 10, 50, 50));
        off->setEnabled(false);
        Box *second = scene.control("second", QRectF(200, 10, 50, 50));
        auto *text = new Box(QRectF(300, 10, 50, 50), scene.stage.root());
        AccessibleItem::describe(text, QAccessible::StaticText, "a text");
        KeyboardFocus *focus = scene.stage.keyboardFocus();
        QVERIFY(focus);
        QVERIFY(!focus->ring()->isVisible());

        // Enter passes on while nothing has the focus.
        QTest::keyClick(scene.view, Qt::Key_Return);
        QCOMPARE(first->presses, 0);

        QTest::keyClick(scene.view, Qt::Key_Tab);
        QCOMPARE(focus->focusItem(), first);
        QVERIFY(focus->ring()->isVisible());
        QVERIFY(focus->ring()->sceneBoundingRect().contains(first->sceneBoundingRect()));
        QCOMPARE(QAccessible::queryAccessibleInterface(scene.view)->focusChild()->object(), first);
        QVERIFY(QAccessible::queryAccessibleInterface(first)->state().focused);
        // Unavailable controls and texts take no focus; the order wraps.
        QTest::keyClick(scene.view, Qt::Key_Tab);
        QCOMPARE(focus->focusItem(), second);
        QTest::keyClick(scene.view, Qt::Key_Tab);
        QCOMPARE(focus->focusItem(), first);
        QTest::keyClick(scene.view, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focus->focusItem(), second);

        QTest::keyClick(scene.view, Qt::Key_Space);
        QCOMPARE(second->presses, 1);
        QTest::keyClick(scene.view, Qt::Key_Enter);
        QCOMPARE(second->presses, 2);
        // The press came from the keys: the ring stays.
        QCOMPARE(focus->focusItem(), second);

        // A control that leaves the screen takes the ring with it.
        second->setVisible(false);
        QTest::keyClick(scene.view, Qt::Key_Return);
        QCOMPARE(second->presses, 2);
        QCOMPARE(focus->focusItem(), nullptr);
        QVERIFY(!focus->ring()->isVisible());

        // A finger's press drops the focus.
        QTest::keyClick(scene.view, Qt::Key_Tab);
        QCOMPARE(focus->focusItem(), first);
        QTest::mouseClick(scene.view->viewport(), Qt::LeftButton, {}, QPoint(700, 700));
        QCOMPARE(focus->focusItem(), nullptr);
        QVERIFY(!focus->ring()->isVisible());
    }

    void ringIsAnOutlineInTheAccentColour()
    {
        Scene scene;
        scene.control("box", QRectF(100, 100, 80, 60));
        scene.stage.keyboardFocus()->moveFocus(true);
        QImage shot(1024, 768, QImage::Format_ARGB32);
        shot.fill(Qt::black);
        {
            QPainter painter(&shot);
            scene.stage.scene()->render(&painter, QRectF(0, 0, 1024, 768), QRectF(0, 0, 1024, 768));
        }
        // On the edge just outside the box: the accent colour; inside it: nothing drawn.
        const QColor edge = shot.pixelColor(140, 98);
        QVERIFY2(qAbs(edge.red() - KeyboardFocus::RING_COLOUR.red()) < 40 &&
                     qAbs(edge.green() - KeyboardFocus::RING_COLOUR.green()) < 40 &&
                     qAbs(edge.blue() - KeyboardFocus::RING_COLOUR.blue()) < 40,
                 qPrintable(edge.name()));
        QCOMPARE(shot.pixelColor(140, 130), QColor(Qt::black));
    }
};

QTEST_MAIN(TestAccessibleItem)
#include "tst_accessibleitem.moc"
