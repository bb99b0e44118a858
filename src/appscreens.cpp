#include "appscreens.h"

#include "shell/screenfactory.h"

void registerAppScreens()
{
}
