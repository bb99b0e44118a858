/*
 * Keeps a process-wide table of named script commands and turns scripted gestures into Qt mouse
 * events. Registration and lookup share the one table, while press, move and release go through a
 * single helper that delivers each event synchronously to the view's viewport. tapItem() builds on
 * these: it checks that the control can be hit, presses at its centre and reads the scene's mouse
 * grabber to decide whether the tap is completed or called off.
 */
#include "core/scriptcommands.h"

#include <QCoreApplication>
#include <QGraphicsItem>
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHash>
#include <QMouseEvent>
#include <cstdio>

namespace {
QHash<QString, ScriptCommands::Command> &table()
{
    // Built on first use, so a command can be registered from another file's static initialiser,
    // whatever order those run in.
    static QHash<QString, ScriptCommands::Command> commands;
    return commands;
}

// An item as a script error names it: its object name, else its class.
QString itemName(QGraphicsItem *item)
{
    if (QGraphicsObject *object = item->toGraphicsObject()) {
        if (!object->objectName().isEmpty())
            return object->objectName();
        return QString::fromLatin1(object->metaObject()->className());
    }
    return QStringLiteral("a display item");
}

void sendMouse(QGraphicsView *view, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons)
{
    QWidget *target = view->viewport();
    const QPointF global = target->mapToGlobal(pos.toPoint());
    // buttons is what is held once the event has happened: left for a press or a move, none for a
    // release.
    QMouseEvent event(type, pos, pos, global, Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}
} // namespace

namespace ScriptCommands {
void add(const QString &name, Command command)
{
    // Adding a name a second time replaces its earlier command.
    table().insert(name, std::move(command));
}

Command find(const QString &name)
{
    return table().value(name);
}

void print(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void press(QGraphicsView *view, QPointF pos)
{
    sendMouse(view, QEvent::MouseButtonPress, pos, Qt::LeftButton);
}

void moveTo(QGraphicsView *view, QPointF pos)
{
    sendMouse(view, QEvent::MouseMove, pos, Qt::LeftButton);
}

void release(QGraphicsView *view, QPointF pos)
{
    sendMouse(view, QEvent::MouseButtonRelease, pos, Qt::NoButton);
}

void tap(QGraphicsView *view, QPointF pos)
{
    press(view, pos);
    release(view, pos);
}

QString tapItem(QGraphicsView *view, QGraphicsItem *control, const QString &what)
{
    if (!view || !control || !control->scene() || control->scene() != view->scene() ||
        !control->isVisible())
        return QStringLiteral("%1 is not on show").arg(what);
    // Goes through the view's transform, so the centre is hit in a scaled or scrolled view too.
    const QPoint pos = view->mapFromScene(control->mapToScene(control->boundingRect().center()));
    if (!view->viewport()->rect().contains(pos))
        return QStringLiteral("%1 lies outside the window, at (%2, %3)")
            .arg(what)
            .arg(pos.x())
            .arg(pos.y());
    press(view, pos);
    // The item that accepted the press holds the mouse grab until the release.
    QGraphicsItem *taker = view->scene()->mouseGrabberItem();
    if (taker && (taker == control || control->isAncestorOf(taker))) {
        release(view, pos);
        return {};
    }
    if (!taker) {
        // The press was already sent, so its release follows even though nothing took it.
        release(view, pos);
        return QStringLiteral("the tap at (%1, %2) does not reach %3: nothing takes it there")
            .arg(pos.x())
            .arg(pos.y())
            .arg(what);
    }
    // Without the grab the release reaches no one, so the covering item sees no tap.
    taker->ungrabMouse();
    release(view, pos);
    return QStringLiteral("the tap at (%1, %2) does not reach %3: %4 covers it")
        .arg(pos.x())
        .arg(pos.y())
        .arg(what, itemName(taker));
}
} // namespace ScriptCommands
