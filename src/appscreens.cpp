#include "appscreens.h"

#include "catalogue/explorepanel.h"
#include "detail/casestudypanel.h"
#include "detail/casestudyscript.h"
#include "shell/screenfactory.h"

void registerAppScreens()
{
    ScreenFactory::registerCreator(ScreenFactory::Kind::Explore, [] { return new ExplorePanel; });
    ScreenFactory::registerCreator(ScreenFactory::Kind::CaseStudy, [] {
        auto *panel = new CaseStudyPanel;
        CaseStudyScript::setPanel(panel);
        return panel;
    });
    CaseStudyScript::registerCommands();
}
