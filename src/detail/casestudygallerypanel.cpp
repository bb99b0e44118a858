/*
 * Turns the design's media records into a grid of thumbnails and sends each tap to the overlay's
 * strip, video player or file opener. A change of the data key leads to rebuild(), which replaces
 * the tiles and wires their signals. After that a completed or failed thumbnail leads to
 * relayout(), and a picture arriving in the overlay makes its tile opaque. The _tiles hash finds
 * tiles by id for those arrivals, so it has to change together with the grid.
 */
#include "detail/casestudygallerypanel.h"

#include "analytics/trackingpoints.h"
#include "content/playgrounddata.h"
#include "detail/datachangerelay.h"
#include "detail/gallerythumbnail.h"
#include "media/gallerypanel.h"
#include "toolkit/tilebox.h"

#include <QVariantMap>

CaseStudyGalleryPanel::CaseStudyGalleryPanel(QGraphicsItem *parent)
    : CaseStudyView(parent), _grid(new TileBox(this)), _overlay(new GalleryPanel),
      _recordListener(new DataChangeRelay({PlaygroundData::DATA_KEY}, this))
{
    _grid->setWidth(GRID_WIDTH);
    _grid->setHorizontalGap(10);
    _grid->setVerticalGap(10);
    _grid->setPadding(40);

    _grid->layout();
    connect(_grid, &TileBox::resized, this, [this] {
        sizeChanged();
        emit resized();
    });
    connect(_overlay, &GalleryPanel::galleryLoad, this,
            [this](const GalleryEvent &event) { onPhotoArrived(event.imageId()); });
    connect(_recordListener, &DataChangeRelay::changed, this, [this](const QString &variable) {
        if (variable == PlaygroundData::DATA_KEY)
            rebuild();
    });
    connect(this, &DisplayObject::addedToStage, this, [this] {
        // Catches up with a record that was there before this view reached the stage; _built keeps
        // later returns to the stage from rebuilding.
        if (!_built && PlaygroundData::token())
            rebuild();
    });
}

CaseStudyGalleryPanel::~CaseStudyGalleryPanel()
{
    // The overlay was created without a parent, so it is deleted here. If something else destroyed
    // it first, the QPointer is null and the delete does nothing.
    delete _overlay;
}

qreal CaseStudyGalleryPanel::viewWidth() const
{
    return _grid->width();
}

qreal CaseStudyGalleryPanel::viewHeight() const
{
    return _grid->height();
}

QList<GalleryThumbnail *> CaseStudyGalleryPanel::tiles() const
{
    QList<GalleryThumbnail *> list;
    for (QGraphicsItem *child : _grid->children()) {
        if (auto *tile = dynamic_cast<GalleryThumbnail *>(child))
            list << tile;
    }
    return list;
}

void CaseStudyGalleryPanel::rebuild()
{
    _built = true;
    // The photographs the overlay already has keep their tiles opaque.
    const QStringList loaded = _overlay ? _overlay->loadedIds() : QStringList();
    // Deletion is deferred, so a signal still being handled by an old tile does not lose its
    // sender. The cast relies on the grid's children being QGraphicsObjects.
    for (QGraphicsItem *child : _grid->removeAllChildren())
        static_cast<QGraphicsObject *>(child)->deleteLater();
    _tiles.clear();

    for (const QVariant &value : PlaygroundData::media()) {
        const QVariantMap record = value.toMap();
        if (record.value(QStringLiteral("url")).toString().isEmpty())
            continue;
        const QString id = record.value(QStringLiteral("id")).toString();
        auto *tile = new GalleryThumbnail;
        _tiles.insert(id, tile);
        tile->setData(record);
        tile->setId(id.toInt());
        connect(tile, &GalleryThumbnail::clicked, this, [this, tile] { openTile(tile); });
        connect(
            tile, &GalleryThumbnail::complete, this, [this, tile] { onTileComplete(tile); },
            Qt::SingleShotConnection);
        connect(tile, &GalleryThumbnail::failed, this, [this, tile] { onTileFailed(tile); });
        // Videos and documents start opaque because they don't wait for a picture in the overlay.
        // A photo with id "12" starts at 0.5 unless "12" is among the loaded ids, and
        // onPhotoArrived("12") later sets it to 1.
        if (tile->mediaType() == QLatin1String("photo") && !loaded.contains(id))
            tile->setOpacity(0.5);
        _grid->addChild(tile);
    }
    _grid->layout();
}

// Announces the size even when the new layout leaves it unchanged.
void CaseStudyGalleryPanel::relayout()
{
    _grid->layout();
    sizeChanged();
    emit resized();
}

void CaseStudyGalleryPanel::onTileComplete(GalleryThumbnail *)
{
    relayout();
}

void CaseStudyGalleryPanel::onTileFailed(GalleryThumbnail *tile)
{
    // A tile already taken out by rebuild() or an earlier failure may still report before its
    // deferred deletion; it must not be removed twice.
    if (_grid->childIndex(tile) < 0)
        return;
    _grid->removeChild(tile);
    _tiles.remove(_tiles.key(tile));
    tile->deleteLater();
    relayout();
}

void CaseStudyGalleryPanel::onPhotoArrived(const QString &id)
{
    if (GalleryThumbnail *tile = _tiles.value(id))
        tile->setOpacity(1);
}

void CaseStudyGalleryPanel::activate()
{
    if (!_overlay)
        return;
    const QString designId = PlaygroundData::design_id();
    // The id starts empty, so activating before a design is known hands over no media.
    if (designId != _lastDesignId) {
        _lastDesignId = designId;
        _overlay->setData(PlaygroundData::media());
    }
    _overlay->attach();
}

MediaLaunch::Outcome CaseStudyGalleryPanel::openTile(GalleryThumbnail *tile)
{
    // The opacity doubles as the ready flag: a photo tile still at 0.5 stops here.
    if (!tile || tile->opacity() < 1.0 || !_overlay)
        return MediaLaunch::Outcome::Failed;
    const QString type = tile->mediaType();
    const QString designId = PlaygroundData::design_id();
    if (type == QLatin1String("photo")) {
        _overlay->launch();
        _overlay->gotoSlide(QString::number(tile->id()));
        return MediaLaunch::Outcome::Shown;
    }
    if (type == QLatin1String("video"))
        return _overlay->launchVideo(tile->url(), designId);
    TrackingPoints::documentOpened(designId, type);
    return _overlay->launchFile(tile->url());
}
