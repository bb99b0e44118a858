/*
 * Fills a flow box with one tile for each related record of the current design and reports the
 * box's size as the view's own. activate() rebuilds the tiles when the design id has changed, and
 * each tile's completion later runs relayout(), since its size may differ by then. A change of the
 * pricing switch goes straight to the existing tiles without a rebuild.
 */
#include "detail/casestudyrelatedpanel.h"

#include "content/playgrounddata.h"
#include "core/datastore.h"
#include "detail/datachangerelay.h"
#include "detail/relatedplaygroundrenderer.h"
#include "media/gallerypanel.h"
#include "toolkit/flowbox.h"

#include <QVariantMap>

namespace {
const QString PRICING_KEY = QStringLiteral("is_pricing_turned_on");
} // namespace

CaseStudyRelatedPanel::CaseStudyRelatedPanel(QGraphicsItem *parent)
    : CaseStudyView(parent), _box(new FlowBox(Qt::Horizontal, this)), _overlay(new GalleryPanel),
      _pricingListener(new DataChangeRelay({PRICING_KEY}, this))
{
    _box->setWidth(BOX_WIDTH);
    _box->setHorizontalGap(10);
    _box->setVerticalGap(10);
    _box->setPadding(QMarginsF(15, 40, 15, 40));
    _box->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    _box->layout();
    connect(_box, &FlowBox::resized, this, [this] {
        sizeChanged();
        emit resized();
    });
    connect(_pricingListener, &DataChangeRelay::changed, this, [this](const QString &variable) {
        if (variable != PRICING_KEY)
            return;
        const bool on = DataStore::getBool(PRICING_KEY);
        for (RelatedPlaygroundRenderer *tile : std::as_const(_tiles))
            tile->setPricingShown(on);
    });
    // The overlay joins the top layer the first time the view is on screen.
    connect(
        this, &DisplayObject::addedToStage, this,
        [this] {
            if (_overlay)
                _overlay->attach();
        },
        Qt::SingleShotConnection);
}

CaseStudyRelatedPanel::~CaseStudyRelatedPanel()
{
    // The overlay was created without a parent, so the view deletes it. If something else has
    // deleted it first, the QPointer is null and this does nothing.
    delete _overlay;
}

qreal CaseStudyRelatedPanel::viewWidth() const
{
    return _box->width();
}

qreal CaseStudyRelatedPanel::viewHeight() const
{
    return _box->height();
}

void CaseStudyRelatedPanel::activate()
{
    const QString designId = PlaygroundData::design_id();
    // _lastDesignId starts empty, so an empty design id also returns here before any tile is
    // built.
    if (designId == _lastDesignId)
        return;
    _lastDesignId = designId;
    // The box gives up the tiles first, and deleteLater() leaves their destruction to the event
    // loop, so a tile whose signal is still being handled is not destroyed under it.
    for (QGraphicsItem *child : _box->removeAllChildren())
        static_cast<QGraphicsObject *>(child)->deleteLater();
    // These are plain pointers that the pricing listener walks through, so none may outlast its
    // tile.
    _tiles.clear();

    const bool pricing = DataStore::getBool(PRICING_KEY);
    for (const QVariant &value : PlaygroundData::related()) {
        QVariantMap record = value.toMap();
        QString title = record.value(QStringLiteral("title")).toString();
        // A "~" in a title marks a line break: "Oak~Park" becomes "Oak" over "Park".
        record.insert(QStringLiteral("title"), title.replace(QLatin1Char('~'), QLatin1Char('\n')));
        auto *tile = new RelatedPlaygroundRenderer;
        tile->setData(record, pricing);
        connect(tile, &RelatedPlaygroundRenderer::clicked, this, [this, tile] {
            if (_overlay)
                _overlay->launchFile(tile->design_url());
        });
        connect(tile, &RelatedPlaygroundRenderer::complete, this, &CaseStudyRelatedPanel::relayout,
                Qt::SingleShotConnection);
        _tiles << tile;
        _box->addChild(tile);
    }
    _box->layout();
    sizeChanged();
}

void CaseStudyRelatedPanel::relayout()
{
    _box->layout();
    sizeChanged();
    emit resized();
}
