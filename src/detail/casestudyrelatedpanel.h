#pragma once

#include "detail/casestudyview.h"
#include "media/gallerypanel.h"

#include <QList>
#include <QPointer>
#include <QString>

class DataChangeRelay;
class FlowBox;
class RelatedPlaygroundRenderer;

// The related-designs view of a case study: one tile per related design (picture, design
// number(s), approximate price in pricing mode). A tap opens the related design's document
// in the view's own overlay (GalleryPanel::launchFile); it never changes the design on
// show.
//
// Tiles are rebuilt by activate() only for a design other than the last one. They flow
// into rows inside the view's width (640), centred, so every tile can be seen and tapped;
// the view grows downwards and the case study scrolls it. Price fields follow the pricing
// switch at once.
class CaseStudyRelatedPanel : public CaseStudyView
{
    Q_OBJECT
public:
    static constexpr int BOX_WIDTH = 640;

    explicit CaseStudyRelatedPanel(QGraphicsItem *parent = nullptr);
    ~CaseStudyRelatedPanel() override;

    void activate() override;
    qreal viewWidth() const override;
    qreal viewHeight() const override;

    FlowBox *relatedHBox() const { return _box; }
    QList<RelatedPlaygroundRenderer *> tiles() const { return _tiles; }
    GalleryPanel *overlay() const { return _overlay; }
    QString lastDesignId() const { return _lastDesignId; }

private:
    void relayout();

    FlowBox *_box;
    QPointer<GalleryPanel> _overlay;
    QList<RelatedPlaygroundRenderer *> _tiles;
    QString _lastDesignId;
    DataChangeRelay *_pricingListener;
};
