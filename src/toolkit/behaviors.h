#pragma once

#include <QGraphicsObject>
#include <type_traits>

// Display helpers without state.
class Behaviors
{
public:
    // Bitmap caching for display objects that are moved and faded but rarely redrawn:
    // each display object among the arguments, and every item below it, is rendered once
    // into an off-screen bitmap at its own size and that bitmap is reused while the
    // object moves or fades (the device-coordinate cache, which stays sharp on
    // high-density screens). Arguments that are not display objects are skipped. Items
    // added to an object later are not cached.
    template <typename... Targets> static void CacheAsBitmap(Targets &&...targets)
    {
        (cacheOne(targets), ...);
    }

    static void cacheItem(QGraphicsItem *item);

private:
    template <typename T> static void cacheOne(T &&target)
    {
        using D = std::remove_cvref_t<T>;
        if constexpr (std::is_pointer_v<D>) {
            using P = std::remove_cv_t<std::remove_pointer_t<D>>;
            if constexpr (std::is_base_of_v<QGraphicsItem, P>)
                cacheItem(target);
            else if constexpr (std::is_base_of_v<QObject, P>)
                cacheItem(qobject_cast<QGraphicsObject *>(target));
        }
    }
};
