/*
 * Runs a full-screen overlay that shows a strip of photographs or a single video or document,
 * according to its mode. A launch sets the mode, which decides the visible part, and fades the
 * overlay in; closing stops the viewer, fades out and only then returns the mode to none. Gestures
 * reach the strip by signals from an area laid over it. A file's path is resolved first, and the
 * result, the platform flag and the file type settle whether it is downloaded, handed to the
 * system or shown here.
 */
#include "media/gallerypanel.h"

#include "analytics/trackingpoints.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "media/logging.h"
#include "media/mediagesturearea.h"
#include "media/mediaviewer.h"
#include "media/photostrip.h"
#include "platform/settings.h"
#include "platform/stage.h"
#include "platform/systemservices.h"
#include "platform/tween.h"
#include "toolkit/filledrect.h"
#include "toolkit/picturebutton.h"
#include "update/localimageresolver.h"
#include "update/updatemanager.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QList>
#include <QPointer>
#include <QUrl>

namespace {
// The overlays alive, in the order they were made: the constructor adds each one and the
// destructor takes it out. shownOverlay() searches this list.
QList<QPointer<GalleryPanel>> &overlays()
{
    static QList<QPointer<GalleryPanel>> list;
    return list;
}
// Guarded because the stage's layer, as the parent item, may delete the overlay; the pointer then
// turns null and shared() makes a new one.
QPointer<GalleryPanel> g_shared;
} // namespace

GalleryPanel::GalleryPanel(QGraphicsItem *parent)
    : DisplayObject(parent), _background(new FilledRect(QSizeF(), Qt::black, this)),
      _strip(new PhotoStrip(this)), _stripGestures(new MediaGestureArea(QSizeF(), this)),
      _viewer(new MediaViewer(this)),
      _closeButton(new PictureButton(QStringLiteral("media/close.svg"), QSize(), this))
{
    // Every touch on the overlay is its own, also between its parts.
    setAcceptedMouseButtons(Qt::LeftButton);
    _background->setAcceptedMouseButtons(Qt::NoButton);
    _closeButton->setObjectName(QStringLiteral("close_btn"));
    _closeButton->setTappable(true);
    // The close button stays above the viewer (2) and the gesture area (1), so it can be reached
    // in each mode. The background and the strip set no value here, and the background lies
    // beneath because it is made first.
    _closeButton->setZValue(10);
    _viewer->setZValue(2);
    _stripGestures->setZValue(1);
    setZValue(Z_VALUE);
    setOpacity(0);
    setVisible(false);
    fitScreen();

    connect(_strip, &PhotoStrip::galleryLoad, this, &GalleryPanel::galleryLoad);
    connect(_stripGestures, &MediaGestureArea::pressed, _strip, &PhotoStrip::pressAt);
    connect(_stripGestures, &MediaGestureArea::moved, _strip, &PhotoStrip::moveTo);
    connect(_stripGestures, &MediaGestureArea::released, _strip, &PhotoStrip::releaseAt);
    connect(_stripGestures, &MediaGestureArea::doubleTapped, _strip, &PhotoStrip::doubleTapAt);
    connect(_stripGestures, &MediaGestureArea::pinched, _strip, &PhotoStrip::pinchAt);
    // The wheel goes to the same slot as a pinch, so both zoom the photograph alike.
    connect(_stripGestures, &MediaGestureArea::wheeled, _strip, &PhotoStrip::pinchAt);
    connect(_closeButton, &PictureButton::clicked, this, &GalleryPanel::close);
    connect(_viewer, &MediaViewer::shown, this, &GalleryPanel::mediumShown);
    connect(_viewer, &MediaViewer::failed, this,
            [](const QString &error) { qCWarning(lcMedia) << "medium not shown:" << error; });

    overlays().append(this);
}

GalleryPanel::~GalleryPanel()
{
    // Guarded pointers are cleared only later, in QObject's destructor, so the entry is still
    // found by its address here. The second pass sweeps out entries that are already null.
    overlays().removeAll(this);
    overlays().removeAll(nullptr);
}

GalleryPanel *GalleryPanel::shared()
{
    if (!g_shared)
        g_shared = new GalleryPanel;
    // Repeated on each call, so an overlay made before there was a stage is attached by a later
    // one.
    g_shared->attach();
    return g_shared;
}

GalleryPanel *GalleryPanel::shownOverlay()
{
    for (const QPointer<GalleryPanel> &overlay : std::as_const(overlays())) {
        if (overlay && overlay->isShown())
            return overlay;
    }
    return nullptr;
}

QRectF GalleryPanel::boundingRect() const
{
    return QRectF(0, 0, Constants::SCREEN_WIDTH_FULL, Constants::SCREEN_HEIGHT);
}

void GalleryPanel::fitScreen()
{
    // Qt needs this call before the bounding rectangle changes, or the scene's index goes stale.
    prepareGeometryChange();
    const QSizeF screen(Constants::SCREEN_WIDTH_FULL, Constants::SCREEN_HEIGHT);
    _background->setSize(screen);
    _stripGestures->setSize(screen);
    // Leaves 20 units to the right and top edges: on a screen 1000 wide, a button 40 wide stands
    // at x = 940.
    _closeButton->setPos(screen.width() - _closeButton->width() - 20, 20);
}

void GalleryPanel::attach()
{
    Stage *stage = Stage::instance();
    // Without a stage the overlay stays where it is, and a later call can still attach it.
    if (!stage || parentItem() == stage->top())
        return;
    setParentItem(stage->top());
}

bool GalleryPanel::isAttached() const
{
    return Stage::instance() && parentItem() == Stage::instance()->top();
}

bool GalleryPanel::isShown() const
{
    // Turns false as soon as closing begins, although the overlay is still visible while it fades.
    return isVisible() && !_closing && _mode != Mode::None;
}

void GalleryPanel::setData(const QVariantList &media)
{
    _strip->setData(media);
}

QStringList GalleryPanel::loadedIds() const
{
    return _strip->loadedIds();
}

void GalleryPanel::setMode(Mode mode)
{
    // Only the visibility of the parts follows the mode; the viewer is not stopped here, so a
    // caller that leaves a video has to close it. Mode::None hides both the strip and the viewer.
    _mode = mode;
    const bool photos = mode == Mode::Photos;
    _strip->setVisible(photos);
    _stripGestures->setVisible(photos);
    _viewer->setVisible(mode == Mode::Video || mode == Mode::Document);
}

void GalleryPanel::showOverlay()
{
    attach();
    fitScreen();
    // Calls off a close still fading: should the callback in close() run after this, it finds the
    // flag cleared and leaves the new medium's mode alone.
    _closing = false;
    Tween::fadeIn(this, FADE_MS);
}

void GalleryPanel::launch()
{
    // Stops a video or document left open before the strip takes its place.
    _viewer->close();
    setMode(Mode::Photos);
    showOverlay();
    // Photographs are announced as the fade starts, whereas isMediumShown() waits for full
    // opacity.
    emit mediumShown();
}

void GalleryPanel::gotoSlide(const QString &id)
{
    _strip->gotoSlide(id);
}

MediaLaunch::Outcome GalleryPanel::launchVideo(const QString &url, const QString &playgroundID)
{
    const MediaLaunch::Outcome outcome = launchMedium(url, MediaLaunch::Kind::Video);
    // A download offer and a hand-over to the system count as a launch too; only a failure or an
    // empty id goes unreported.
    if (outcome != MediaLaunch::Outcome::Failed && !playgroundID.isEmpty())
        TrackingPoints::videoLaunched(playgroundID);
    return outcome;
}

MediaLaunch::Outcome GalleryPanel::launchFile(const QString &url)
{
    return launchMedium(url, MediaLaunch::Kind::Document);
}

// The checks run in a fixed order: empty path, remote address, Android, file type. Only the last
// branch touches the mode and shows the overlay, so each other outcome leaves what is on show as
// it was.
MediaLaunch::Outcome GalleryPanel::launchMedium(const QString &url, MediaLaunch::Kind kind)
{
    using MediaLaunch::Outcome;
    if (url.trimmed().isEmpty()) {
        qCInfo(lcMedia) << "nothing to open: empty content path";
        return Outcome::Failed;
    }
    const QString address = LocalImageResolver::resolve(url);
    if (MediaLaunch::isRemote(address)) {
        // Not on the device: the update dialog offers the download; nothing opens.
        if (UpdateManager::getInstance()->downloadFile(address))
            return Outcome::DownloadOffered;
        return Outcome::Failed;
    }
    const QString native = QUrl(address).toLocalFile();
    if (DataStore::getBool(QStringLiteral("isAndroid"))) {
        QString error;
        const QString copy =
            MediaLaunch::copyForHandOver(native, kind, Settings::current().documentsDir, &error);
        // An empty path means that the copy failed, with the reason in error.
        if (copy.isEmpty()) {
            qCWarning(lcMedia) << "not opened:" << error;
            return Outcome::Failed;
        }
        return SystemServices::instance()->openFile(copy) ? Outcome::HandedOver : Outcome::Failed;
    }
    const QString viewerKind = MediaLaunch::viewerKind(native, kind);
    // An empty kind means that the viewer has no way to show this type, so the file goes to the
    // system.
    if (viewerKind.isEmpty())
        return SystemServices::instance()->openFile(native) ? Outcome::HandedOver : Outcome::Failed;
    if (kind == MediaLaunch::Kind::Video) {
        // Set before the viewer gets the file, so that a signal sent during the call already finds
        // the new mode.
        setMode(Mode::Video);
        _viewer->showVideo(native);
    } else {
        setMode(Mode::Document);
        _viewer->showDocument(native, viewerKind);
    }
    showOverlay();
    return Outcome::Shown;
}

void GalleryPanel::close()
{
    // A second call during the fade does nothing, so the fade is not started twice.
    if (!isVisible() || _closing)
        return;
    _closing = true;
    _viewer->close();
    // The photographs stay visible while they fade, but without the gesture area they can no
    // longer be swiped or zoomed.
    _stripGestures->setVisible(false);
    Tween::fadeOut(this, FADE_MS, [this] {
        if (!_closing)
            return;
        // The flag and the mode are settled before closed() is emitted, so a slot may launch
        // something new and have it kept.
        _closing = false;
        setMode(Mode::None);
        emit closed();
    });
}

QString GalleryPanel::kindName() const
{
    switch (_mode) {
    case Mode::Photos:
        return QStringLiteral("photo");
    case Mode::Video:
        return QStringLiteral("video");
    case Mode::Document:
        return QStringLiteral("document");
    case Mode::None:
        break;
    }
    return QStringLiteral("none");
}

QString GalleryPanel::stateName() const
{
    if (_mode == Mode::Photos)
        return QStringLiteral("shown");
    if (_mode == Mode::None)
        return QStringLiteral("none");
    return _viewer->stateName();
}

qint64 GalleryPanel::position() const
{
    // The photo strip counts from 0; the other modes, Mode::None included, take the viewer's
    // answer.
    if (_mode == Mode::Photos)
        return _strip->currentIndex();
    return _viewer->position();
}

void GalleryPanel::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // An accepted press goes no further, so a touch between the parts does not reach the screens
    // below.
    event->accept();
}

void GalleryPanel::wheelEvent(QGraphicsSceneWheelEvent *event)
{
    event->accept();
}

bool GalleryPanel::isMediumShown() const
{
    // Excludes the fade-in: the overlay counts as shown from its start, but the opacity reaches 1
    // only at its end.
    if (!isShown() || opacity() < 1.0)
        return false;
    if (_mode == Mode::Photos)
        return true;
    // A paused or ended video gives false here, although isShown() may still be true.
    if (_mode == Mode::Video)
        return _viewer->isShown() && _viewer->stateName() == QLatin1String("playing");
    return _viewer->isShown();
}
