/*
 * Adds a script command that scrolls the explore list to its end and back, one step per display
 * frame, and prints what the trip cost. attach() remembers the panel and registers the command;
 * browse() checks that the list can be moved, then leaves the work to a frame handler that reports
 * through done.
 */
#include "catalogue/explorescript.h"

#include "catalogue/explorepanel.h"
#include "catalogue/explorescroller.h"
#include "core/constants.h"
#include "core/scriptcommands.h"
#include "platform/stage.h"
#include "toolkit/displaygeometry.h"
#include "toolkit/iphonescroll.h"
#include "toolkit/picturecache.h"
#include "toolkit/recyclinglist.h"

#include <QPointer>
#include <memory>

namespace ExploreScript {

namespace {

// Becomes null by itself when the panel is destroyed, which browse() checks.
QPointer<ExplorePanel> g_panel;

void browse(const QStringList &args, const ScriptCommands::Done &done)
{
    bool ok = false;
    const int step = args.value(0).toInt(&ok);
    if (args.size() != 1 || !ok || step <= 0)
        return done(QStringLiteral("explore-browse takes a step in points, more than 0"));
    ExplorePanel *panel = g_panel;
    ExploreScroller *list = panel ? panel->exploreScroller() : nullptr;
    if (!list || !list->isOnStage() || !list->isVisible() || !list->isInitialized())
        return done(QStringLiteral("the explore screen is not shown"));
    Stage *stage = Stage::instance();
    if (!stage)
        return done(QStringLiteral("explore-browse needs the display"));

    IPhoneScroll *scroller = list->scroller();
    // The end of the list at the bottom of the screen, as the spring lets it rest.
    const int end = std::min(
        0, int(Constants::SCREEN_HEIGHT - DisplayGeometry::displayedHeight(list->content())));
    struct Walk
    {
        int position = 0;
        int direction = -1;
        int frames = 0;
        QMetaObject::Connection tick;
    };
    // Shared, because the frame handler goes on using it after browse() has returned.
    auto walk = std::make_shared<Walk>();
    scroller->setPosition(0);
    walk->tick =
        QObject::connect(stage, &Stage::frame, list, [walk, scroller, list, end, step, done] {
            ++walk->frames;
            // With a step of 300 and an end of -700 the positions are -300, -600, -700, -400, -100
            // and 0: six frames.
            walk->position = std::clamp(walk->position + walk->direction * step, end, 0);
            scroller->setPosition(walk->position);
            // When the end is 0 this turns the walk round in its first frame, which is then also
            // its last.
            if (walk->position == end)
                walk->direction = 1;
            if (walk->position < 0 || walk->direction < 0)
                return;
            // Disconnected before done is called, so no further frame moves the list.
            QObject::disconnect(walk->tick);
            PictureCache *pictures = PictureCache::instance();
            ScriptCommands::print(
                QStringLiteral("explore-browse: frames %1 tiles %2 pictures %3 (%4 MB)")
                    .arg(walk->frames)
                    .arg(list->recyclingList()->createdCount())
                    .arg(pictures->keptCount())
                    .arg(double(pictures->keptBytes()) / (1024 * 1024), 0, 'f', 1));
            done({});
        });
}

} // namespace

void attach(ExplorePanel *panel)
{
    static bool registered = false;
    // Replaced on each call, while the command is registered once: browse() reads the panel when
    // it runs and so finds the latest.
    g_panel = panel;
    if (registered)
        return;
    registered = true;
    ScriptCommands::add(QStringLiteral("explore-browse"), browse);
}

} // namespace ExploreScript
