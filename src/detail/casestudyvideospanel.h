#pragma once

#include "detail/casestudyview.h"
#include "media/gallerypanel.h"

#include <QList>
#include <QPointer>
#include <QString>

class DataChangeRelay;
class FlowBox;
class GalleryVideoRenderer;

// The videos view of a case study: one tile per video of the design. A tap plays the
// video in the view's own overlay (GalleryPanel::launchVideo), which offers the download
// of a video that is not on the device.
//
// Tiles are rebuilt by activate() only for a design other than the last one. The view is
// as wide as its tiles side by side with 10 between them and 40 around them, but never
// wider than the 720 that the case study shows: more tiles flow into further rows and the
// view grows downwards.
class CaseStudyVideosPanel : public CaseStudyView
{
    Q_OBJECT
public:
    static constexpr int INITIAL_WIDTH = 640;
    static constexpr int MAX_WIDTH = 720;

    explicit CaseStudyVideosPanel(QGraphicsItem *parent = nullptr);
    ~CaseStudyVideosPanel() override;

    void activate() override;
    qreal viewWidth() const override;
    qreal viewHeight() const override;

    FlowBox *videosHBox() const { return _box; }
    QList<GalleryVideoRenderer *> tiles() const { return _tiles; }
    GalleryPanel *overlay() const { return _overlay; }
    QString lastDesignId() const { return _lastDesignId; }

    // The view's width for n tiles of the given width.
    static qreal boxWidth(int tiles, qreal tileWidth);

private:
    void relayout();

    FlowBox *_box;
    QPointer<GalleryPanel> _overlay;
    QList<GalleryVideoRenderer *> _tiles;
    QString _lastDesignId;
    DataChangeRelay *_recordListener;
};
