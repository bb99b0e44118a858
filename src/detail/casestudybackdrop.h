#pragma once

#include <QObject>
#include <QString>

class CaseStudyBackground;
class CaseStudySnapshot;
class DisplayObject;
class GlassFroster;
class ImageLoader;
class QGraphicsItem;

// What lies behind the case-study screen's texts and views: the design's photograph, the
// three frosted layers cut from it (footer, title and content, in that order in one
// container at the sidebar's edge) and the snapshot that covers a change of design while
// paging.
//
// load() starts a photograph; a newer load replaces one under way. Once the photograph
// (or, when it cannot be loaded, a dark background) is drawn, it is frosted into the
// three layers through the frost cache keyed by its address, the snapshot fades out if
// it was on screen, and shown() names the design. From the first shown() on, a tap on
// the background is passed on as tapped(); swipes are passed on always.
//
// Its items are children of the screen given at construction; the screen stacks them.
class CaseStudyBackdrop : public QObject
{
    Q_OBJECT
public:
    static constexpr int SNAPSHOT_FADE_MS = 1000;
    // Background id of the frost when the photograph could not be loaded.
    static inline const QString NO_PICTURE_ID = QStringLiteral("case-study:no-picture");

    // Whether the three layers may share one blur of a photograph (for measurements).
    static void setFrostCacheEnabled(bool enabled);

    explicit CaseStudyBackdrop(QGraphicsItem *screen, QObject *parent = nullptr);
    ~CaseStudyBackdrop() override;

    // Places the background and the layers and sets the footer layer's region.
    void setUp();

    // Starts the photograph of designId at a content path. With transition the screen as
    // it is now stays on top until the photograph is there; without, the background and
    // the snapshot go black at once.
    void load(const QString &src, const QString &designId, bool transition);
    // Draws the whole screen into the snapshot and puts it on screen, opaque.
    void coverScreen();
    // Fades the snapshot out, if it is on screen.
    void liftSnapshot();
    void clearSnapshot();

    bool isSnapshotOnScreen() const { return _snapshotOnScreen; }
    bool takesTaps() const { return _takesTaps; }
    // The design whose photograph (or dark background) is on screen.
    QString shownDesignId() const { return _shownDesignId; }

    CaseStudyBackground *background() const { return _background; }
    CaseStudySnapshot *snapshot() const { return _snapshot; }
    DisplayObject *layerContainer() const { return _layerContainer; }
    GlassFroster *footerLayer() const { return _footerLayer; }
    GlassFroster *titleLayer() const { return _titleLayer; }
    GlassFroster *contentLayer() const { return _contentLayer; }

signals:
    void shown(const QString &designId);
    void tapped();
    // A swipe across the background: +1 towards the right, -1 towards the left.
    void swiped(int offsetX);

private:
    void onLoaded();
    void onFailed();
    void frost(const QString &id);

    QGraphicsItem *_screen;
    ImageLoader *_loader;
    CaseStudyBackground *_background;
    DisplayObject *_layerContainer;
    GlassFroster *_footerLayer;
    GlassFroster *_titleLayer;
    GlassFroster *_contentLayer;
    CaseStudySnapshot *_snapshot;
    bool _takesTaps = false;
    bool _snapshotOnScreen = false;
    QString _loadingDesignId;
    QString _shownDesignId;
};
