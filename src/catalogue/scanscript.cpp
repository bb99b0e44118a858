/*
 * Drives the scan screen from script commands and measures its scans through the screen's own
 * signals. setPanel() names the screen and gives it a ScanTimes; the commands then work on that
 * screen while it exists. "scan" taps the real button and waits for the signals, so it takes the
 * same path as a user. Both it and the timing need scanEnded() to come before resultsAnswered()
 * for a detection.
 */
#include "catalogue/scanscript.h"

#include "catalogue/playgroundresult.h"
#include "catalogue/scanbutton.h"
#include "catalogue/scanpanel.h"
#include "core/nextpainttimer.h"
#include "core/scriptcommands.h"
#include "platform/stage.h"

#include <QElapsedTimer>
#include <QGraphicsView>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace ScanScript {

namespace {

// Times the scans of the screen from the first camera frame each hands to the
// recognizer: to the detection, to the result tiles in place, and to the end of the
// first paint of the view after that.
class ScanTimes : public QObject
{
public:
    // A child of the screen, so it goes when the screen does.
    explicit ScanTimes(ScanPanel *panel) : QObject(panel)
    {
        connect(panel, &ScanPanel::scanStarted, this, [this] {
            _started = true;
            _frames = 0;
            // -1 stands for a step not reached, and the report prints it as -1.00.
            _detectedMs = _shownMs = -1;
            _paint.reset();
            // The clock stays stopped until the first frame is examined, so the wait for the
            // camera after the tap is not counted.
            _clock.invalidate();
        });
        connect(panel, &ScanPanel::frameExamined, this, [this] {
            if (!_clock.isValid())
                _clock.start();
            ++_frames;
        });
        connect(panel, &ScanPanel::scanEnded, this, [this](bool success) {
            // A scan that times out keeps -1 here, which also makes the handler below ignore
            // answers. Nanoseconds divided by 1e6 give milliseconds: 12,340,000 becomes 12.34.
            if (success && _clock.isValid())
                _detectedMs = _clock.nsecsElapsed() / 1e6;
        });
        connect(panel, &ScanPanel::resultsAnswered, this, [this](int rows) {
            // Counts only the first answer after a detection.
            if (_detectedMs < 0 || _shownMs >= 0)
                return;
            _shownMs = _clock.nsecsElapsed() / 1e6;
            // Without rows no tile is drawn, so there is no paint to wait for.
            if (rows > 0)
                _paint.watch(&_clock);
        });
    }

    QString report() const
    {
        // The empty text tells scanTimes() that no scan has started yet.
        if (!_started)
            return {};
        return QStringLiteral("scan-times: frames %1 detected %2 ms shown %3 ms drawn %4 ms")
            .arg(_frames)
            .arg(_detectedMs, 0, 'f', 2)
            .arg(_shownMs, 0, 'f', 2)
            .arg(_paint.ms(), 0, 'f', 2);
    }

private:
    QElapsedTimer _clock;
    NextPaintTimer _paint;
    int _frames = 0;
    double _detectedMs = -1;
    double _shownMs = -1;
    bool _started = false;
};

// Both pointers become null by themselves when the screen is destroyed, so the commands can test
// them at any time.
QPointer<ScanPanel> g_panel;
QPointer<ScanTimes> g_times;
// A scan lasts at most 5 s; the margin covers the design query and a slow machine.
constexpr int SCAN_COMMAND_TIMEOUT_MS = 20000;

void scan(const QStringList &args, const ScriptCommands::Done &done)
{
    if (!args.isEmpty())
        return done(QStringLiteral("scan takes no arguments"));
    ScanPanel *screen = g_panel;
    if (!screen || !screen->isOnStage())
        return done(QStringLiteral("the scan screen is not shown"));
    if (screen->isScanning())
        return done(QStringLiteral("a scan is already running"));
    ScanButton *button = screen->scanButton();
    if (!button->isUsable())
        return done(QStringLiteral("the Scan button cannot be used: %1").arg(screen->statusText()));
    QGraphicsView *view = Stage::instance() ? Stage::instance()->view() : nullptr;
    if (!view)
        return done(QStringLiteral("no view to tap on"));

    // Shared by the handlers below, which run after scan() has returned.
    struct Wait
    {
        bool finished = false;
        bool success = false;
        QList<QMetaObject::Connection> connections;
    };
    auto wait = std::make_shared<Wait>();
    // The first outcome wins: the signals, the time-out and a missed tap all end here, and done
    // must run only once.
    auto finish = [screen, wait, done](const QString &error) {
        if (wait->finished)
            return;
        wait->finished = true;
        for (const QMetaObject::Connection &c : wait->connections)
            QObject::disconnect(c);
        if (!error.isEmpty())
            return done(error);
        ScriptCommands::print(wait->success ? QStringLiteral("scan: success")
                                            : QStringLiteral("scan: failed"));
        ScriptCommands::print(QStringLiteral("status: %1").arg(screen->statusText()));
        done({});
    };
    // Connected before the tap, so a scan that starts and ends quickly is not missed. A failure
    // finishes the command here; a success waits for the designs, so a following "results" finds
    // the tiles.
    wait->connections << QObject::connect(screen, &ScanPanel::scanEnded, screen,
                                          [wait, finish](bool success) {
                                              wait->success = success;
                                              // A detection's designs answer afterwards.
                                              if (!success)
                                                  finish({});
                                          });
    wait->connections << QObject::connect(screen, &ScanPanel::resultsAnswered, screen,
                                          [wait, finish](int) {
                                              // An answer without a success noted first belongs to
                                              // an earlier scan and is passed over.
                                              if (wait->success)
                                                  finish({});
                                          });
    // The timer is not stopped when the scan ends in time; its late call finds finished set and
    // does nothing.
    QTimer::singleShot(SCAN_COMMAND_TIMEOUT_MS, screen, [finish] {
        finish(
            QStringLiteral("the scan did not end within %1 s").arg(SCAN_COMMAND_TIMEOUT_MS / 1000));
    });

    const QString missed = ScriptCommands::tapItem(view, button, QStringLiteral("the Scan button"));
    if (!missed.isEmpty())
        return finish(missed);
    // Reports a tap that the screen ignored at once instead of after the 20 seconds.
    if (!screen->isScanning() && !wait->finished)
        finish(QStringLiteral("tapping the Scan button started no scan"));
}

void scanTimes(const QStringList &args, const ScriptCommands::Done &done)
{
    if (!args.isEmpty())
        return done(QStringLiteral("scan-times takes no arguments"));
    const QString line = g_times ? g_times->report() : QString();
    if (line.isEmpty())
        return done(QStringLiteral("no scan has run"));
    ScriptCommands::print(line);
    done({});
}

} // namespace

void setPanel(ScanPanel *panel)
{
    g_panel = panel;
    // The old timing object goes first, so a screen set twice is not timed by two of them. Passing
    // nullptr leaves both pointers empty, and deleting a null one does nothing.
    delete g_times;
    g_times = panel ? new ScanTimes(panel) : nullptr;
}

ScanPanel *panel()
{
    return g_panel;
}

void run(const QString &name, const QStringList &args, const ScriptCommands::Done &done)
{
    if (name == QLatin1String("scan"))
        return scan(args, done);
    if (name == QLatin1String("scan-times"))
        return scanTimes(args, done);
    done(QStringLiteral("the scan screen has no command %1").arg(name));
}

// The total is printed even when it is 0, so a shown screen without tiles still counts as having
// answered.
bool listResults()
{
    ScanPanel *screen = g_panel;
    if (!screen || !screen->isOnStage())
        return false;
    const QList<PlaygroundResult *> tiles = screen->resultTiles();
    for (PlaygroundResult *tile : tiles)
        ScriptCommands::print(QStringLiteral("result: %1").arg(tile->id()));
    ScriptCommands::print(QStringLiteral("results: %1").arg(tiles.size()));
    return true;
}

void registerCommands()
{
    // The name is captured by value, as the strings of this list are gone once the loop ends.
    for (const QString &name : {QStringLiteral("scan"), QStringLiteral("scan-times")})
        ScriptCommands::add(name,
                            [name](const QStringList &args, const ScriptCommands::Done &done) {
                                run(name, args, done);
                            });
    // Looked up before the new command takes the name; afterwards the lookup would find the new
    // one, which would then call itself. The earlier command still answers while the scan screen
    // is not on show, and it may be empty if none was registered.
    const ScriptCommands::Command before = ScriptCommands::find(QStringLiteral("results"));
    ScriptCommands::add(QStringLiteral("results"),
                        [before](const QStringList &args, const ScriptCommands::Done &done) {
                            if (listResults())
                                return done({});
                            if (before)
                                return before(args, done);
                            done(QStringLiteral("no screen with results is shown"));
                        });
}

} // namespace ScanScript
