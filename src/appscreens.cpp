#include "appscreens.h"

#include "catalogue/explorepanel.h"
#include "shell/screenfactory.h"

void registerAppScreens()
{
    ScreenFactory::registerCreator(ScreenFactory::Kind::Explore, [] { return new ExplorePanel; });
}
