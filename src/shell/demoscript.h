#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <functional>

class ORVApp;
class QGraphicsView;

// Drives the running application from a line-based script, for demos, screenshots and
// end-to-end tests. One command per line, "#" starts a comment. Commands run one after
// the other; a command may take time (waits, drags) without blocking the event loop.
// A failing command stops the script with "script error: line N: ..." and exit code 2.
//
// Built-in: wait-ready, state NAME, tap X Y, drag X1 Y1 X2 Y2 MS, key left|right,
// type TEXT, wait MS, shot FILE.png, quit. Screens add their own with addCommand.
class DemoScript : public QObject
{
    Q_OBJECT
public:
    // A command gets its arguments and calls done(error) when it has finished; an empty
    // error means success.
    using Done = std::function<void(const QString &error)>;
    using Command = std::function<void(const QStringList &args, Done done)>;

    DemoScript(ORVApp *app, QGraphicsView *view, QObject *parent = nullptr);

    static void addCommand(const QString &name, Command command);

    bool load(const QString &path, QString *error);
    void setLines(const QStringList &lines) { _lines = lines; }
    void start();

    // Synthetic input on the view, in window coordinates.
    static void press(QGraphicsView *view, QPointF pos);
    static void moveTo(QGraphicsView *view, QPointF pos);
    static void release(QGraphicsView *view, QPointF pos);
    static void tap(QGraphicsView *view, QPointF pos);

signals:
    void finished(int exitCode);

private:
    void next();
    void fail(const QString &message);
    void run(const QString &name, const QStringList &args, Done done);

    ORVApp *_app;
    QGraphicsView *_view;
    QStringList _lines;
    int _line = 0;
};
