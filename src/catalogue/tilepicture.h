#pragma once

#include "toolkit/picturecache.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

// The picture of one catalogue tile, from the application's PictureCache: the part of the
// picture the tile shows (fitted into a size, for a tile that scales it), decoded off the
// UI thread once for every list that shows it, and dropped with the tile's row.
//
// show() resolves the content path to the best local or remote copy. A picture the cache
// holds is returned at once and nothing follows; otherwise a null picture is returned and
// exactly one of shown() or failed() follows later, unless drop() or another show() comes
// first. An empty path starts nothing and returns a null picture.
class TilePicture
{
public:
    using Shown = std::function<void(const QImage &picture)>;
    using Failed = std::function<void()>;

    // receiver bounds the callbacks' life (the tile).
    explicit TilePicture(QObject *receiver) : _receiver(receiver) {}
    ~TilePicture() { drop(); }
    TilePicture(const TilePicture &) = delete;
    TilePicture &operator=(const TilePicture &) = delete;

    QImage show(const QString &contentPath, const QRect &part, const QSize &fitIn, Shown shown,
                Failed failed);
    // Gives up the load under way, if any.
    void drop();
    bool isLoading() const { return _ticket != 0; }

private:
    QObject *_receiver;
    QPointer<PictureCache> _cache;
    PictureCache::Ticket _ticket = 0;
};
