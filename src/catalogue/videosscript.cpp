/*
 * Adds two script commands that tap a button on a video tile chosen by its index. The panel is
 * looked up when a command runs, so setPanel() and registerCommands() can be called in either
 * order. Both commands get their tile from tileFor(), which may scroll the list to reach it, and
 * each path through them calls done() once, with the error text or with the result of the tap.
 */
#include "catalogue/videosscript.h"

#include "catalogue/learnmorebutton.h"
#include "catalogue/videoplaybutton.h"
#include "catalogue/videospanel.h"
#include "catalogue/videosresult.h"
#include "core/scriptcommands.h"
#include "platform/stage.h"

#include <QGraphicsView>
#include <QPointer>

namespace VideosScript {

namespace {

// Becomes null by itself when the panel is destroyed, so a later command reports an error and does
// not touch a dead object.
QPointer<VideosPanel> g_panel;

// The tile of that index, brought into the window; null with the error set.
VideosResult *tileFor(const QStringList &args, const QString &command, QString &error)
{
    VideosPanel *panel = g_panel;
    if (!panel || !panel->isOnStage()) {
        error = QStringLiteral("the videos screen is not shown");
        return nullptr;
    }
    bool ok = false;
    // With no argument or several, ok stays false; text that is not a number clears it too. The n
    // < 0 test then catches input such as "-3".
    const int n = args.size() == 1 ? args.first().toInt(&ok) : -1;
    if (!ok || n < 0) {
        error = QStringLiteral("%1 takes one tile index, from 0").arg(command);
        return nullptr;
    }
    // An index past the end comes back as null, and the message then gives the length of the list.
    VideosResult *tile = panel->showTile(n);
    if (!tile)
        error = QStringLiteral("%1: there is no tile %2 (%3 in the list)")
                    .arg(command)
                    .arg(n)
                    .arg(panel->sortedResults().size());
    return tile;
}

void videoPlay(const QStringList &args, const ScriptCommands::Done &done)
{
    QString error;
    VideosResult *tile = tileFor(args, QStringLiteral("video-play"), error);
    if (!tile)
        return done(error);
    // Printed before the tap, so the output names the video even if the tap fails.
    ScriptCommands::print(QStringLiteral("video: %1").arg(tile->fullImageURL()));
    done(ScriptCommands::tapItem(Stage::instance()->view(), tile->playButton(),
                                 QStringLiteral("the play control")));
}

void videoLearn(const QStringList &args, const ScriptCommands::Done &done)
{
    QString error;
    VideosResult *tile = tileFor(args, QStringLiteral("video-learn"), error);
    if (!tile)
        return done(error);
    ScriptCommands::print(QStringLiteral("design: %1").arg(tile->id()));
    done(ScriptCommands::tapItem(Stage::instance()->view(), tile->learnMoreButton(),
                                 QStringLiteral("the learn-more button")));
}

} // namespace

void setPanel(VideosPanel *panel)
{
    g_panel = panel;
}

void registerCommands()
{
    ScriptCommands::add(QStringLiteral("video-play"), videoPlay);
    ScriptCommands::add(QStringLiteral("video-learn"), videoLearn);
}

} // namespace VideosScript
