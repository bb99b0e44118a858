#include "appscreens.h"

#include "catalogue/explorepanel.h"
#include "core/screenfactory.h"
#include "detail/casestudypanel.h"
#include "detail/casestudyscript.h"
#include "shell/frametimeprobe.h"

void registerAppScreens()
{
    ScreenFactory::registerCreator(ScreenFactory::Kind::Explore, [] { return new ExplorePanel; });
    FrameTimeProbe::addScriptCommand();
    ScreenFactory::registerCreator(ScreenFactory::Kind::CaseStudy, [] {
        auto *panel = new CaseStudyPanel;
        CaseStudyScript::setPanel(panel);
        return panel;
    });
    CaseStudyScript::registerCommands();
}
