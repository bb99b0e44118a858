#pragma once

#include "core/scriptcommands.h"

#include <QObject>
#include <QStringList>

class ORVApp;
class QGraphicsView;

// Drives the running application from a line-based script, for demos, screenshots and
// end-to-end tests. One command per line, "#" starts a comment. Commands run one after
// the other; a command may take time (waits, drags) without blocking the event loop.
// A failing command stops the script with "script error: line N: ..." and exit code 2.
//
// Built-in: wait-ready, state NAME, tap X Y, drag X1 Y1 X2 Y2 MS, key left|right,
// type TEXT, wait MS, shot FILE.png, quit. Screens add their own through ScriptCommands.
class DemoScript : public QObject
{
    Q_OBJECT
public:
    using Done = ScriptCommands::Done;

    DemoScript(ORVApp *app, QGraphicsView *view, QObject *parent = nullptr);

    bool load(const QString &path, QString *error);
    void setLines(const QStringList &lines) { _lines = lines; }
    void start();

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
