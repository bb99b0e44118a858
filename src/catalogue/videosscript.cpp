#include "catalogue/videosscript.h"

#include "catalogue/learnmorebutton.h"
#include "catalogue/videospanel.h"
#include "catalogue/videosresult.h"
#include "core/scriptcommands.h"
#include "platform/stage.h"
#include "toolkit/iphonescroll.h"
#include "toolkit/picturebutton.h"

#include <QGraphicsView>
#include <QPointer>

namespace VideosScript {

namespace {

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
    const int n = args.size() == 1 ? args.first().toInt(&ok) : -1;
    const QList<VideosResult *> tiles = panel->tiles();
    if (!ok || n < 0) {
        error = QStringLiteral("%1 takes one tile index, from 0").arg(command);
        return nullptr;
    }
    VideosResult *tile = nullptr;
    for (VideosResult *candidate : tiles) {
        if (candidate->index() == uint(n))
            tile = candidate;
    }
    if (!tile) {
        error = QStringLiteral("%1: there is no tile %2 (%3 shown)")
                    .arg(command)
                    .arg(n)
                    .arg(tiles.size());
        return nullptr;
    }
    // Scroll so that the tile stands in the window, as a user would first.
    const QRectF onScreen = tile->mapRectToItem(panel, tile->boundingRect());
    const qreal height = panel->boundingRect().height();
    if (onScreen.top() < 0 || onScreen.bottom() > height) {
        IPhoneScroll *scroller = panel->scroller();
        const qreal top = scroller->position() - onScreen.top() + 40;
        scroller->setPosition(int(std::min(0.0, top)));
    }
    return tile;
}

void videoPlay(const QStringList &args, const ScriptCommands::Done &done)
{
    QString error;
    VideosResult *tile = tileFor(args, QStringLiteral("video-play"), error);
    if (!tile)
        return done(error);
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
