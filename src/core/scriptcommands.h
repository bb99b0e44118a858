#pragma once

#include <QPointF>
#include <QString>
#include <QStringList>
#include <functional>

class QGraphicsItem;
class QGraphicsView;

// The commands screens add to the line-based script that drives the running
// application, and the synthetic input they share with the built-in ones. A screen
// registers its commands when it is registered; the shell's script runner looks names
// up here after its own.
//
// A command gets its arguments and calls done(error) exactly once when it has finished;
// an empty error means success. A command may finish later (waits, animations).
// Output a command prints for the caller goes to stdout through print(), one line each.
namespace ScriptCommands {
using Done = std::function<void(const QString &error)>;
using Command = std::function<void(const QStringList &args, Done done)>;

void add(const QString &name, Command command);
// The command of that name, or an empty function.
Command find(const QString &name);

// One line of script output on stdout, flushed at once.
void print(const QString &line);

// Synthetic input on the view, in window coordinates.
void press(QGraphicsView *view, QPointF pos);
void moveTo(QGraphicsView *view, QPointF pos);
void release(QGraphicsView *view, QPointF pos);
void tap(QGraphicsView *view, QPointF pos);

// Taps the centre of a control through the view, as a finger would. The press must reach
// the control (or one of its children): when another item takes it (a dialog's blocker
// over the control, say), or nothing does, the tap is called off before the release and
// the error names what took the press; what names the control in it ("the continue
// button"). An empty text when the tap was delivered.
QString tapItem(QGraphicsView *view, QGraphicsItem *control, const QString &what);
} // namespace ScriptCommands
