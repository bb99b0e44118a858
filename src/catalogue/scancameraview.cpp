/*
 * Keeps the latest video frame and paints it, or a dark backdrop when there is no valid one. A
 * valid frame also resizes the item to its own size, while clearFrame() leaves the last size in
 * place.
 */
#include "catalogue/scancameraview.h"

#include "artwork/artwork.h"

#include <QPainter>

namespace {
const QColor kBackdrop(0x26, 0x26, 0x26);
const QString kNoCamera = QStringLiteral("catalogue/scan_no_camera.svg");
constexpr int NO_CAMERA_SIZE = 96;
} // namespace

ScanCameraView::ScanCameraView(QSize size, QGraphicsItem *parent)
    : DisplayObject(parent), _size(size)
{
    setFlag(ItemHasNoContents, false);
    setAcceptedMouseButtons(Qt::NoButton);
}

void ScanCameraView::setSize(QSize size)
{
    if (size == _size || size.isEmpty())
        return;
    // Has to come while boundingRect() still returns the old size, or the scene's record of the
    // item's place goes stale.
    prepareGeometryChange();
    _size = size;
}

void ScanCameraView::setFrame(const QVideoFrame &frame)
{
    _frame = frame;
    if (frame.isValid())
        setSize(frame.size());
    update();
}

void ScanCameraView::clearFrame()
{
    _frame = QVideoFrame();
    update();
}

void ScanCameraView::setUnavailable(bool unavailable)
{
    if (unavailable == _unavailable)
        return;
    _unavailable = unavailable;
    update();
}

QRectF ScanCameraView::boundingRect() const
{
    return QRectF(QPointF(0, 0), QSizeF(_size));
}

void ScanCameraView::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF area = boundingRect();
    if (_frame.isValid()) {
        // QVideoFrame::paint() is not const, so a copy is painted; it shares the picture's data
        // with _frame.
        QVideoFrame frame = _frame;
        QVideoFrame::PaintOptions options;
        options.backgroundColor = kBackdrop;
        frame.paint(painter, area, options);
        return;
    }
    painter->fillRect(area, kBackdrop);
    if (!_unavailable)
        return;
    // In a 640 by 480 view the centre is (320, 240), so the icon's corner is at (272, 192).
    const QRectF icon(area.center() - QPointF(NO_CAMERA_SIZE, NO_CAMERA_SIZE) / 2,
                      QSizeF(NO_CAMERA_SIZE, NO_CAMERA_SIZE));
    const QRectF device = painter->deviceTransform().mapRect(icon);
    const QPixmap picture =
        Artwork::pixmap(kNoCamera, device.size().toSize().expandedTo(QSize(1, 1)), 1.0);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(icon, picture, QRectF(picture.rect()));
}
