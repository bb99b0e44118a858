#include "core/scriptcommands.h"

#include <QCoreApplication>
#include <QGraphicsView>
#include <QHash>
#include <QMouseEvent>
#include <cstdio>

namespace {
QHash<QString, ScriptCommands::Command> &table()
{
    static QHash<QString, ScriptCommands::Command> commands;
    return commands;
}

void sendMouse(QGraphicsView *view, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons)
{
    QWidget *target = view->viewport();
    const QPointF global = target->mapToGlobal(pos.toPoint());
    QMouseEvent event(type, pos, pos, global, Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}
} // namespace

namespace ScriptCommands {
void add(const QString &name, Command command)
{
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
} // namespace ScriptCommands
