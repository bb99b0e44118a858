/*
 * Builds a tile for each video among the design's media, arranges the tiles in a flow box and
 * gives the box's size as the view's own. activate() rebuilds them when the design id differs from
 * the last one, and relayout() arranges them again when a tile reports that it is complete. Taps
 * go to an overlay that the panel owns without being its parent.
 */
#include "detail/casestudyvideospanel.h"

#include "content/playgrounddata.h"
#include "detail/datachangerelay.h"
#include "detail/galleryvideorenderer.h"
#include "media/gallerypanel.h"
#include "toolkit/flowbox.h"

#include <QVariantMap>
#include <algorithm>

CaseStudyVideosPanel::CaseStudyVideosPanel(QGraphicsItem *parent)
    : CaseStudyView(parent), _box(new FlowBox(Qt::Horizontal, this)), _overlay(new GalleryPanel),
      // Registered for design changes; nothing else depends on it, the view rebuilds at
      // its next activate().
      _recordListener(new DataChangeRelay({PlaygroundData::DATA_KEY}, this))
{
    _box->setWidth(INITIAL_WIDTH);
    _box->setHorizontalGap(10);
    _box->setVerticalGap(10);
    _box->setPadding(40);
    _box->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    _box->layout();
    connect(_box, &FlowBox::resized, this, [this] {
        sizeChanged();
        emit resized();
    });
    connect(this, &DisplayObject::addedToStage, this, [this] {
        if (_overlay)
            _overlay->attach();
    });
}

CaseStudyVideosPanel::~CaseStudyVideosPanel()
{
    // The overlay was created without a parent, so it is deleted here. If it is already gone, the
    // QPointer is null and this does nothing.
    delete _overlay;
}

qreal CaseStudyVideosPanel::viewWidth() const
{
    return _box->width();
}

qreal CaseStudyVideosPanel::viewHeight() const
{
    return _box->height();
}

qreal CaseStudyVideosPanel::boxWidth(int tiles, qreal tileWidth)
{
    // The 80 is the padding of 40 on both sides. Three tiles of 200 give 600 + 20 + 80 = 700; four
    // would give 910 and are held to 720. No tiles give 80.
    const qreal side = tiles * tileWidth + std::max(0, tiles - 1) * 10 + 80;
    return std::min<qreal>(side, MAX_WIDTH);
}

void CaseStudyVideosPanel::activate()
{
    const QString designId = PlaygroundData::design_id();
    if (designId == _lastDesignId)
        return;
    _lastDesignId = designId;
    // Deletion waits for the event loop, so a tile that is still delivering a signal is not
    // destroyed under it.
    for (QGraphicsItem *child : _box->removeAllChildren())
        static_cast<QGraphicsObject *>(child)->deleteLater();
    _tiles.clear();

    const QString fallback = PlaygroundData::thumbnail_url();
    for (const QVariant &value : PlaygroundData::media()) {
        const QVariantMap record = value.toMap();
        if (record.value(QStringLiteral("media_type")).toString().toLower() !=
            QLatin1String("video"))
            continue;
        auto *tile = new GalleryVideoRenderer;
        tile->setData(record, fallback);
        connect(tile, &GalleryVideoRenderer::clicked, this, [this, tile] {
            if (_overlay)
                _overlay->launchVideo(tile->url(), PlaygroundData::design_id());
        });
        // Each tile brings about one new layout at most, at its first completion.
        connect(tile, &GalleryVideoRenderer::complete, this, &CaseStudyVideosPanel::relayout,
                Qt::SingleShotConnection);
        _tiles << tile;
        _box->addChild(tile);
    }
    _box->setWidth(boxWidth(int(_tiles.size()), GalleryVideoRenderer::WIDTH));
    _box->layout();
    sizeChanged();
}

void CaseStudyVideosPanel::relayout()
{
    _box->layout();
    sizeChanged();
    emit resized();
}
