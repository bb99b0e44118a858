/*
 * Maps a screen kind to the function that builds it, so callers can create screens without knowing
 * their classes.
 */
#include "core/screenfactory.h"

#include "platform/displayobject.h"

namespace {
QHash<ScreenFactory::Kind, ScreenFactory::Creator> &creators()
{
    static QHash<ScreenFactory::Kind, ScreenFactory::Creator> table;
    return table;
}
} // namespace

void ScreenFactory::registerCreator(Kind kind, Creator creator)
{
    // A second registration for the same kind replaces the first.
    creators().insert(kind, std::move(creator));
}

bool ScreenFactory::has(Kind kind)
{
    return creators().contains(kind);
}

DisplayObject *ScreenFactory::create(Kind kind)
{
    const auto it = creators().constFind(kind);
    // The creator runs on each call; an unregistered kind gives nullptr.
    return it == creators().cend() ? nullptr : (*it)();
}

void ScreenFactory::clear()
{
    creators().clear();
}
