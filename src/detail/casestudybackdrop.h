#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class CaseStudyBackground;
class CaseStudySnapshot;
class DisplayObject;
class GlassFroster;
class ImageLoader;
class QGraphicsItem;
class QThreadPool;

// What lies behind the case-study screen's texts and views: the design's photograph, the
// three frosted layers cut from it (footer, title and content, in that order in one
// container at the sidebar's edge) and the snapshot that covers a change of design while
// paging.
//
// load() starts a photograph; a newer load replaces one under way. The photograph is
// decoded, scaled to the background and frosted on worker threads (when it cannot be
// loaded, a placeholder picture with the logo is made there instead); the UI thread only
// swaps the finished bitmaps in: the background, and the three layers through the frost
// cache keyed by the photograph's address. Then the snapshot fades out if it was on
// screen, and shown() names the design. A result that a newer load has overtaken is
// dropped. From the first shown() on, a tap on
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

    // Whether the three layers may share one blur of a photograph, made off the UI
    // thread (for measurements: without, each layer draws and blurs the photograph on
    // the UI thread).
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
    // An item of the screen that snapshots never show (it stays above them itself).
    void leaveOutOfSnapshot(QGraphicsItem *item);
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
    // The snapshot has faded out.
    void snapshotLifted();
    // A swipe across the background: +1 towards the right, -1 towards the left.
    void swiped(int offsetX);

private:
    struct Prepared
    {
        QImage background;
        QImage frosted;
    };

    void onLoaded();
    void onFailed();
    // Makes the background and its frost of picture (the placeholder when null) on a
    // worker, then shows them.
    void prepare(const QImage &picture, const QString &id);
    void show(const Prepared &prepared, const QString &id);
    // The photograph drawn and the layers frosted on this thread, one blur per layer.
    void showInline(const QImage &picture, const QString &id);
    void capture();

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
    QList<QGraphicsItem *> _leftOut;
    QThreadPool *_workers;
    // Counts loads; a worker's result is shown only while it belongs to the latest.
    std::shared_ptr<std::atomic<quint64>> _latest;
    QString _loadingDesignId;
    QString _shownDesignId;
};
