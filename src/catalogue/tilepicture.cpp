/*
 * Asks the cache for a held picture first and requests a decode only on a miss, with at most one
 * ticket open at a time.
 */
#include "catalogue/tilepicture.h"

#include "update/localimageresolver.h"

QImage TilePicture::show(const QString &contentPath, const QRect &part, const QSize &fitIn,
                         Shown shown, Failed failed)
{
    drop();
    if (contentPath.isEmpty())
        return {};
    _cache = PictureCache::instance();
    const QString address = LocalImageResolver::resolve(contentPath);
    const QImage kept = _cache->find(address, part, fitIn);
    if (!kept.isNull())
        return kept;
    _ticket = _cache->request(
        address, part, _receiver,
        [this, shown = std::move(shown), failed = std::move(failed)](const QImage &picture,
                                                                     const QString &) {
            // Cleared before the callbacks run, so one of them may call show() again without its
            // new ticket being wiped.
            _ticket = 0;
            if (picture.isNull())
                failed();
            else
                shown(picture);
        },
        fitIn);
    return {};
}

void TilePicture::drop()
{
    // The cache may be gone before the tile; there is then nothing to cancel.
    if (_ticket && _cache)
        _cache->cancel(_ticket);
    _ticket = 0;
}
