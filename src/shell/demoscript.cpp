/*
 * Plays a text script against the running application, one command per line. After load(), start()
 * queues next(), which picks the next line holding a command and hands it to run(). When a command
 * is finished it calls its done callback: an empty string queues next() again, and a message ends
 * the script through fail(). The script ends with finished(0) when the lines run out and
 * finished(2) on an error. The position in _line is shared by all of these.
 */
#include "shell/demoscript.h"

#include "core/constants.h"
#include "core/datastore.h"
#include "core/explorescreen.h"
#include "core/navmanager.h"
#include "platform/statemachine.h"
#include "platform/timings.h"
#include "shell/opennotice.h"
#include "shell/orvapp.h"
#include "shell/sessionrestore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsView>
#include <QHash>
#include <QKeyEvent>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <cstdio>

namespace {
using namespace ScriptCommands;

// Succeeds only if there are exactly count arguments and each is a number. Values are appended, so
// out should start empty; after a failure it may hold some of them.
bool toNumbers(const QStringList &args, int count, QList<double> *out)
{
    if (args.size() != count)
        return false;
    for (const QString &a : args) {
        bool ok = false;
        out->append(a.toDouble(&ok));
        if (!ok)
            return false;
    }
    return true;
}
} // namespace

DemoScript::DemoScript(ORVApp *app, QGraphicsView *view, QObject *parent)
    : QObject(parent), _app(app), _view(view)
{}

// Here error is written without a null check, so callers must pass a string. Blank lines are kept
// in the split so that _line matches the line numbers of the file.
bool DemoScript::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read script %1").arg(path);
        return false;
    }
    _lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    return true;
}

void DemoScript::start()
{
    _line = 0;
    // Queued rather than called, so the first command runs from the event loop after the caller
    // has returned.
    QTimer::singleShot(0, this, &DemoScript::next);
}

void DemoScript::fail(const QString &message)
{
    // next() has already moved _line past the failing line, so the zero-based index now equals its
    // number counted from 1.
    std::fprintf(stderr, "script error: line %d: %s\n", _line, message.toUtf8().constData());
    std::fflush(stderr);
    emit finished(2);
}

void DemoScript::next()
{
    // The loop only skips blank and comment lines. It leaves after starting one command, and the
    // done callback brings control back here later.
    while (_line < _lines.size()) {
        QString text = _lines.at(_line++).trimmed();
        // A # starts a comment anywhere in the line, so no argument can contain one, not even the
        // text of "type". "tap 10 20 # open" becomes "tap 10 20".
        const int hash = text.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            text = text.left(hash).trimmed();
        if (text.isEmpty())
            continue;
        // Arguments are split at spaces without any quoting, so a file name containing a space
        // arrives as two arguments.
        QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString name = words.takeFirst();
        // A command may finish much later, so the callback checks that the script object still
        // exists. Going on through a queued call keeps long scripts from recursing and lets
        // pending events run between commands.
        QPointer<DemoScript> self(this);
        run(name, words, [self](const QString &error) {
            if (!self)
                return;
            if (!error.isEmpty())
                self->fail(error);
            else
                QTimer::singleShot(0, self, &DemoScript::next);
        });
        return;
    }
    emit finished(0);
}

// Every branch has to call done exactly once: without the call the script stalls, and a second
// call would start another line while one is still in progress. An empty string means success.
void DemoScript::run(const QString &name, const QStringList &args, Done done)
{
    QList<double> n;
    if (name == QLatin1String("wait-ready")) {
        // Running, with the whole explore list in place (a large catalogue's first
        // screen comes before the rest of its list).
        const auto ready = [this] {
            // Without an explore panel there is no list to wait for, and a running application is
            // enough.
            const ExploreScreen *explore = _app->explorePanel();
            return _app->isRunning() && (!explore || explore->hasWholeList());
        };
        if (ready()) {
            // Let the start-up screen's fade finish before anyone takes a picture.
            QTimer::singleShot(300, this, [done] { done({}); });
            return;
        }
        // On the heap because the polling lambda outlives this call; the lambda deletes it on its
        // last run.
        auto *timer = new QElapsedTimer;
        timer->start();
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this, poll, timer, done, ready] {
            if (ready() || timer->elapsed() > 60000) {
                // Asked again so that an application that is ready on the very tick the time runs
                // out still counts as ready.
                const bool ok = ready();
                // Deleted later because this code is running inside the timer's own signal.
                poll->deleteLater();
                delete timer;
                if (ok)
                    QTimer::singleShot(300, this, [done] { done({}); });
                else
                    done(QStringLiteral("the application did not become ready within 60 s"));
            }
        });
        poll->start(20);
    } else if (name == QLatin1String("state")) {
        if (args.size() != 1)
            return done(QStringLiteral("state takes one state name"));
        // Checked first, so that a misspelt state ends the script with a message instead of
        // reaching changeState().
        if (!NavManager::STATE_MACHINE()->hasState(args.first()))
            return done(QStringLiteral("unknown state %1").arg(args.first()));
        NavManager::STATE_MACHINE()->changeState(args.first());
        done({});
    } else if (name == QLatin1String("tap")) {
        if (!toNumbers(args, 2, &n))
            return done(QStringLiteral("tap takes X Y"));
        tap(_view, QPointF(n[0], n[1]));
        done({});
    } else if (name == QLatin1String("drag")) {
        if (!toNumbers(args, 5, &n) || n[4] < 0)
            return done(QStringLiteral("drag takes X1 Y1 X2 Y2 MS"));
        const QPointF from(n[0], n[1]), to(n[2], n[3]);
        const qint64 ms = qint64(n[4]);
        press(_view, from);
        auto *clock = new QElapsedTimer;
        clock->start();
        auto *step = new QTimer(this);
        step->setTimerType(Qt::PreciseTimer);
        connect(step, &QTimer::timeout, this, [this, step, clock, from, to, ms, done] {
            // Progress follows the clock and not the number of ticks, so late ticks do not
            // lengthen the drag. For "drag 0 0 100 0 200", a tick at 50 ms gives t = 0.25 and x =
            // 25. With MS 0 the first tick goes straight to the end.
            const double t = ms > 0 ? std::min(1.0, double(clock->elapsed()) / double(ms)) : 1.0;
            const QPointF at = from + (to - from) * t;
            moveTo(_view, at);
            // The pointer has already been moved to the end point by now, so the release happens
            // where the last move landed.
            if (t >= 1.0) {
                step->deleteLater();
                delete clock;
                release(_view, to);
                done({});
            }
        });
        step->start(16);
    } else if (name == QLatin1String("key")) {
        static const QHash<QString, int> keys{
            {QStringLiteral("left"), Qt::Key_Left}, {QStringLiteral("right"), Qt::Key_Right},
            {QStringLiteral("up"), Qt::Key_Up},     {QStringLiteral("down"), Qt::Key_Down},
            {QStringLiteral("tab"), Qt::Key_Tab},   {QStringLiteral("enter"), Qt::Key_Return},
            {QStringLiteral("back"), Qt::Key_Back}};
        if (args.size() != 1 || !keys.contains(args[0]))
            return done(QStringLiteral("key takes left, right, up, down, tab, enter or back"));
        const int key = keys.value(args[0]);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        // sendEvent() delivers before it returns, which is why the events can live on the stack
        // and why done comes after the key was handled.
        QCoreApplication::sendEvent(_view, &press);
        QCoreApplication::sendEvent(_view, &release);
        done({});
    } else if (name == QLatin1String("screen")) {
        // What is on show: the navigation state and, on the case study, its design.
        const QString state = NavManager::STATE_MACHINE()->state();
        print(QStringLiteral("screen: %1").arg(state));
        if (state == Constants::PANEL_CASE_STUDY)
            print(QStringLiteral("design: %1")
                      .arg(DataStore::getString(QStringLiteral("current_playground_id"))));
        done({});
    } else if (name == QLatin1String("notice")) {
        // The notice of an address the system could not open, while it is on show.
        const QString text = _app->openNotice() ? _app->openNotice()->text() : QString();
        print(QStringLiteral("notice: %1").arg(text.isEmpty() ? QStringLiteral("none") : text));
        done({});
    } else if (name == QLatin1String("suspend")) {
        // As when the system sends the app to the background: what is on show is noted.
        if (!_app->session())
            return done(QStringLiteral("the application is not running yet"));
        _app->session()->save();
        print(QStringLiteral("suspend: noted"));
        done({});
    } else if (name == QLatin1String("type")) {
        // The words were split at spaces, so joining them restores single spaces only: several
        // spaces in a row are typed as one.
        const QString text = args.join(QLatin1Char(' '));
        for (const QChar c : text) {
            // The key code is 0 and only the text carries the character, so this reaches text
            // input but not code that looks at key codes.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(_view, &press);
            QCoreApplication::sendEvent(_view, &release);
        }
        done({});
    } else if (name == QLatin1String("wait")) {
        if (!toNumbers(args, 1, &n) || n[0] < 0)
            return done(QStringLiteral("wait takes MS"));
        QTimer::singleShot(int(n[0]), this, [done] { done({}); });
    } else if (name == QLatin1String("shot")) {
        if (args.size() != 1 || !args[0].endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
            return done(QStringLiteral("shot takes FILE.png"));
        const QString path = QFileInfo(args[0]).absoluteFilePath();
        // The result is not checked, because a folder that could not be made shows up as a failed
        // save below.
        QDir().mkpath(QFileInfo(path).absolutePath());
        const QPixmap picture = _view->grab();
        if (!picture.save(path))
            return done(QStringLiteral("cannot write %1").arg(path));
        print(QStringLiteral("shot: %1").arg(path));
        done({});
    } else if (name == QLatin1String("quit")) {
        Timings::mark(QStringLiteral("quit requested"));
        // Skips the remaining lines; the queued next() then finds nothing left and emits
        // finished(0).
        _line = int(_lines.size());
        done({});
    } else if (const Command command = find(name)) {
        // Looked up last, so the names above take precedence over a command of the same name. The
        // command receives done and must call it itself.
        command(args, done);
    } else {
        done(QStringLiteral("unknown command %1").arg(name));
    }
}
