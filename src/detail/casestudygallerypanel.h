#pragma once

#include "detail/casestudyview.h"
#include "media/gallerypanel.h"
#include "media/medialaunch.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

class DataChangeRelay;
class GalleryThumbnail;
class TileBox;

// The gallery view of a case study: a grid of thumbnails of all the design's media
// (photographs, videos, drawings, documents). A tap shows a photograph in the full-screen
// strip of its own overlay (GalleryPanel), plays a video or opens a document.
//
// The grid is rebuilt at every design change, on screen or not. activate() gives the
// overlay the design's media only when the design differs from the one it was last
// given, so revisiting a gallery reuses the photographs already loaded. A photograph's
// tile stays half transparent, and takes no taps, until the overlay has its full
// picture. A thumbnail that cannot be loaded leaves the grid, and the grid is laid out
// again with its new height. The view's size is the grid's.
class CaseStudyGalleryPanel : public CaseStudyView
{
    Q_OBJECT
public:
    static constexpr int GRID_WIDTH = 641;

    explicit CaseStudyGalleryPanel(QGraphicsItem *parent = nullptr);
    ~CaseStudyGalleryPanel() override;

    void activate() override;
    qreal viewWidth() const override;
    qreal viewHeight() const override;

    TileBox *grid() const { return _grid; }
    GalleryPanel *overlay() const { return _overlay; }
    // The tiles in grid order.
    QList<GalleryThumbnail *> tiles() const;
    GalleryThumbnail *tile(const QString &id) const { return _tiles.value(id); }
    QString lastDesignId() const { return _lastDesignId; }

    // What a tap on the tile does (also for scripts): nothing (Failed) while it is not
    // opaque.
    MediaLaunch::Outcome openTile(GalleryThumbnail *tile);

private:
    void rebuild();
    void onTileComplete(GalleryThumbnail *tile);
    void onTileFailed(GalleryThumbnail *tile);
    void relayout();
    void onPhotoArrived(const QString &id);

    TileBox *_grid;
    QPointer<GalleryPanel> _overlay;
    QHash<QString, GalleryThumbnail *> _tiles;
    QString _lastDesignId;
    DataChangeRelay *_recordListener;
    bool _built = false;
};
