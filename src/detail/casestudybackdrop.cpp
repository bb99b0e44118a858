/*
 * Loads a design's photograph, prepares it off the UI thread and swaps it in behind the screen
 * under a fading snapshot. load() starts the loader, whose answer, picture or failure, ends in
 * prepare(); a worker composes and frosts the bitmaps and posts them back to show(). With the
 * frost cache off, showInline() does the same work directly. A shared generation counter ties the
 * steps together: each load() and prepare() raises it, and a result that carries an older number
 * is dropped.
 */
#include "detail/casestudybackdrop.h"

#include "artwork/artwork.h"
#include "core/constants.h"
#include "detail/casestudybackground.h"
#include "detail/casestudygeometry.h"
#include "detail/casestudysnapshot.h"
#include "detail/logging.h"
#include "platform/displayobject.h"
#include "platform/imageloader.h"
#include "platform/tween.h"
#include "toolkit/glassfroster.h"
#include "update/localimageresolver.h"

#include <QThreadPool>

namespace G = CaseStudyGeometry;

namespace {

// Read at each prepare(), so a change takes effect with the next picture and leaves the one on
// screen alone.
bool g_frostCache = true;

// The logo of the placeholder picture, drawn once from its artwork.
const QImage &placeholderLogo()
{
    static const QImage logo = [] {
        const QString name = QStringLiteral("detail/maker_logo.svg");
        if (!Artwork::exists(name))
            return QImage();
        // Rendered at twice its natural size; placeholder() does not enlarge a logo beyond its
        // pixels, so this is also the largest it can appear.
        const QSize natural = Artwork::naturalSize(name);
        return Artwork::pixmap(name, natural * 2, 1).toImage();
    }();
    return logo;
}

} // namespace

void CaseStudyBackdrop::setFrostCacheEnabled(bool enabled)
{
    g_frostCache = enabled;
}

// The background, the layer container and the snapshot are children of the screen, which deletes
// them; the loader and the thread pool belong to this object. The three layers stack in the order
// they are created in the container: footer, title, content.
CaseStudyBackdrop::CaseStudyBackdrop(QGraphicsItem *screen, QObject *parent)
    : QObject(parent), _screen(screen), _loader(new ImageLoader(this)),
      _background(new CaseStudyBackground(G::backgroundSize(), screen)),
      _layerContainer(new DisplayObject(screen)), _footerLayer(new GlassFroster(_layerContainer)),
      _titleLayer(new GlassFroster(_layerContainer)),
      _contentLayer(new GlassFroster(_layerContainer)),
      _snapshot(new CaseStudySnapshot(QSize(Constants::SCREEN_WIDTH_FULL, Constants::SCREEN_HEIGHT),
                                      screen)),
      _workers(new QThreadPool(this)), _latest(std::make_shared<std::atomic<quint64>>(0))
{
    // One worker: a newer photograph waits for the one under way, older ones are dropped.
    _workers->setMaxThreadCount(1);
    _footerLayer->setObjectName(QStringLiteral("footer_layer"));
    _titleLayer->setObjectName(QStringLiteral("title_layer"));
    _contentLayer->setObjectName(QStringLiteral("content_layer"));
    _snapshot->setVisible(false);

    connect(_loader, &ImageLoader::loaded, this, &CaseStudyBackdrop::onLoaded);
    connect(_loader, &ImageLoader::failed, this, &CaseStudyBackdrop::onFailed);
    connect(_background, &CaseStudyBackground::swiped, this, &CaseStudyBackdrop::swiped);
    connect(_background, &CaseStudyBackground::tapped, this, [this] {
        if (_takesTaps)
            emit tapped();
    });
}

CaseStudyBackdrop::~CaseStudyBackdrop()
{
    // The order matters: cancelling stops new answers, raising the counter makes a queued or
    // running job give up at its next check, and waiting keeps this object alive until the worker
    // no longer uses it.
    _loader->cancel();
    ++*_latest;
    _workers->waitForDone();
}

void CaseStudyBackdrop::setUp()
{
    _background->setPos(G::SIDEBAR, 0);
    const QRect footerRegion = G::footerFrostRegion();
    _footerLayer->resize(footerRegion.x(), footerRegion.y(), footerRegion.width(),
                         footerRegion.height());
    _layerContainer->setPos(G::SIDEBAR, 0);
}

void CaseStudyBackdrop::load(const QString &src, const QString &designId, bool transition)
{
    if (transition) {
        // A snapshot fully on screen already shows the screen as it is now.
        if (!_snapshotOnScreen || _snapshot->opacity() < 1 ||
            Tween::isTweening(_snapshot, "opacity"))
            capture();
    } else {
        _background->clear();
        _snapshot->clear();
    }
    // A fade left running would go on thinning the snapshot and, at its end, mark it as off screen
    // while the new photograph is still loading.
    Tween::kill(_snapshot, "opacity");
    _snapshot->setOpacity(1);
    _snapshot->setVisible(_snapshotOnScreen);

    _loadingDesignId = designId;
    // Raised here as well as in prepare(), so a job still working on the previous photograph
    // becomes stale at once and not only when the new one has loaded.
    ++*_latest;
    const QString address = src.isEmpty() ? QString() : LocalImageResolver::resolve(src);
    if (address.isEmpty()) {
        // The earlier load is stopped first, so that its photograph does not turn up under the new
        // design's id.
        _loader->cancel();
        // Reported on the next turn, as a failed load would be.
        QMetaObject::invokeMethod(this, &CaseStudyBackdrop::onFailed, Qt::QueuedConnection);
        return;
    }
    // Only the corner the background shows is decoded.
    _loader->load(address, QSize(),
                  QRectF(QPointF(), QSizeF(_background->bitmap().size()) / G::backgroundScale())
                      .toAlignedRect());
}

void CaseStudyBackdrop::onLoaded()
{
    prepare(_loader->image(), _loader->address());
}

void CaseStudyBackdrop::onFailed()
{
    // A newer load is under way: its own answer will come.
    if (_loader->isLoading())
        return;
    qCInfo(lcDetail) << "no photograph for design" << _loadingDesignId;
    prepare(QImage(), NO_PICTURE_ID);
}

void CaseStudyBackdrop::prepare(const QImage &picture, const QString &id)
{
    if (!g_frostCache) {
        showInline(picture, id);
        return;
    }
    // For example, the first load() raises the counter to 1 and its prepare() to 2, which the job
    // carries. A second load() makes it 3, so the job's later checks fail and its picture is not
    // shown.
    const quint64 generation = ++*_latest;
    // The job and the call it posts hold their own reference, so the counter outlives this object
    // if need be.
    const std::shared_ptr<std::atomic<quint64>> latest = _latest;
    // Size, scale and logo are fetched here because the worker must not touch graphics items, and
    // the logo is drawn through a pixmap, which belongs on the UI thread.
    const QSize size = _background->bitmap().size();
    const qreal scale = G::backgroundScale();
    const QImage logo = picture.isNull() ? placeholderLogo() : QImage();
    _workers->start([this, picture, logo, size, scale, id, generation, latest] {
        // Checked before the work, so jobs that waited behind a slow one cost nothing once
        // overtaken, and again after the blur, which saves posting a stale result.
        if (latest->load() != generation)
            return;
        Prepared prepared;
        prepared.background = picture.isNull()
                                  ? CaseStudyBackground::placeholder(size, logo)
                                  : CaseStudyBackground::composePicture(picture, size, scale);
        prepared.frosted = GlassFroster::prepareFrost(prepared.background);
        if (latest->load() != generation)
            return;
        // The destructor waits for this worker, and drops what it posts.
        QMetaObject::invokeMethod(
            this,
            [this, prepared, id, generation, latest] {
                if (latest->load() == generation)
                    show(prepared, id);
            },
            Qt::QueuedConnection);
    });
}

void CaseStudyBackdrop::show(const Prepared &prepared, const QString &id)
{
    _takesTaps = true;
    liftSnapshot();
    _background->setBitmap(prepared.background);
    // Must come before the title layer is frosted, since that call passes the new y as its offset.
    _background->setY(G::backgroundY(_background->bitmap().height()));
    // The title layer takes the frosted picture; the others copy it from the cache.
    _titleLayer->frostPrepared(prepared.frosted, id, true, QPoint(0, int(_background->y())));
    _footerLayer->frostPrepared(prepared.frosted, id, true);
    _contentLayer->frostPrepared(prepared.frosted, id, true);
    _shownDesignId = _loadingDesignId;
    emit shown(_shownDesignId);
}

void CaseStudyBackdrop::showInline(const QImage &picture, const QString &id)
{
    _takesTaps = true;
    liftSnapshot();
    if (picture.isNull())
        _background->setBitmap(
            CaseStudyBackground::placeholder(_background->bitmap().size(), placeholderLogo()));
    else
        _background->drawPicture(picture, G::backgroundScale());
    _background->setY(G::backgroundY(_background->bitmap().height()));
    _titleLayer->frost(_background, id, 1, false, QPoint(0, int(_background->y())));
    _footerLayer->frost(_background, id, 1, false);
    _contentLayer->frost(_background, id, 1, false);
    _shownDesignId = _loadingDesignId;
    emit shown(_shownDesignId);
}

void CaseStudyBackdrop::leaveOutOfSnapshot(QGraphicsItem *item)
{
    // The item is not owned and stays in the list, so it has to live for as long as snapshots are
    // taken.
    if (item && !_leftOut.contains(item))
        _leftOut.append(item);
}

void CaseStudyBackdrop::capture()
{
    QList<QGraphicsItem *> hidden;
    for (QGraphicsItem *item : std::as_const(_leftOut)) {
        // Only items visible now are hidden and noted; one that was already hidden must not appear
        // when the capture is over.
        if (item->isVisible()) {
            item->setVisible(false);
            hidden.append(item);
        }
    }
    _snapshot->capture(_screen);
    for (QGraphicsItem *item : std::as_const(hidden))
        item->setVisible(true);
}

void CaseStudyBackdrop::coverScreen()
{
    capture();
    // Stops a fade under way, which would otherwise take the fresh cover off again.
    Tween::kill(_snapshot, "opacity");
    _snapshot->setOpacity(1);
    _snapshot->setVisible(true);
    // With this set, the next load() keeps the snapshot visible and the following show() fades it
    // out.
    _snapshotOnScreen = true;
}

void CaseStudyBackdrop::liftSnapshot()
{
    if (!_snapshotOnScreen)
        return;
    Tween::fadeOut(_snapshot, SNAPSHOT_FADE_MS, [this] {
        // Cleared only when the fade has ended, so the snapshot counts as on screen throughout; a
        // load() with transition during the fade sees the lowered opacity or the running tween and
        // captures anew.
        _snapshotOnScreen = false;
        emit snapshotLifted();
    });
}

void CaseStudyBackdrop::clearSnapshot()
{
    _snapshot->clear();
}
