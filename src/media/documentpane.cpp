/*
 * Shows a paged document one page at a time, with zoom, swipe and a bar of page buttons. open()
 * obtains a renderer from the playback module; its opened signal leads to fitting the page and
 * requesting an image, and pageRendered puts that image on screen. Gestures change the zoom, which
 * moves the present picture at once and asks for a sharper one after a delay. The current page,
 * the fitted rectangle and the zoom are shared by all these steps, so a page change must refit
 * before it renders.
 */
#include "media/documentpane.h"

#include "artwork/artwork.h"
#include "media/documentrenderer.h"
#include "media/mediagesturearea.h"
#include "media/missingpartnotice.h"
#include "media/playbackmodule.h"
#include "platform/clock.h"
#include "toolkit/picturebutton.h"

#include <QBrush>
#include <QFont>
#include <QGraphicsPixmapItem>
#include <QGraphicsSimpleTextItem>
#include <cmath>

DocumentPane::DocumentPane(QSizeF size, QGraphicsItem *parent)
    : DisplayObject(parent), _size(size), _view(new QGraphicsPixmapItem(this)),
      _gestures(new MediaGestureArea(QSizeF(), this)),
      _prev(new PictureButton(QStringLiteral("media/page_previous.svg"), QSize(), this)),
      _next(new PictureButton(QStringLiteral("media/page_next.svg"), QSize(), this)),
      _counter(new QGraphicsSimpleTextItem(this)), _rerender(new OneShotTimer(this))
{
    setAcceptedMouseButtons(Qt::NoButton);
    _view->setTransformationMode(Qt::SmoothTransformation);
    _view->setAcceptedMouseButtons(Qt::NoButton);
    _gestures->setSize(pageArea().size());
    _gestures->setPos(pageArea().topLeft());
    _prev->setObjectName(QStringLiteral("previous_page_btn"));
    _next->setObjectName(QStringLiteral("next_page_btn"));
    _prev->setTappable(true);
    _next->setTappable(true);
    _counter->setFont(Artwork::font(15, QFont::DemiBold));
    _counter->setBrush(Qt::white);

    // Page clipping: a zoomed page never spills over the bar or out of the pane.
    setFlag(ItemClipsChildrenToShape);

    // At the first or last page these calls ask for a page out of range, which gotoPage() ignores.
    connect(_prev, &PictureButton::clicked, this, [this] { gotoPage(_page - 1); });
    connect(_next, &PictureButton::clicked, this, [this] { gotoPage(_page + 1); });
    // The press position is kept for measuring a swipe on release, the last position for panning
    // step by step.
    connect(_gestures, &MediaGestureArea::pressed, this, [this](QPointF pos) {
        _pressPos = pos;
        _lastPos = pos;
    });
    connect(_gestures, &MediaGestureArea::moved, this, [this](QPointF pos) {
        if (_zoom.isZoomed()) {
            _zoom.panBy(pos - _lastPos);
            applyZoom();
        }
        // Updated even when not zoomed, so that a pan starting in mid-gesture continues from the
        // finger's latest position.
        _lastPos = pos;
    });
    connect(_gestures, &MediaGestureArea::released, this, &DocumentPane::onRelease);
    connect(_gestures, &MediaGestureArea::doubleTapped, this, [this](QPointF pos) {
        // Gesture positions are relative to the gesture area, while the zoom works in the pane's
        // coordinates.
        _zoom.toggleAt(_gestures->mapToItem(this, pos));
        zoomChanged();
    });
    connect(_gestures, &MediaGestureArea::pinched, this, [this](QPointF centre, qreal factor) {
        _zoom.zoomAt(_gestures->mapToItem(this, centre), factor);
        zoomChanged();
    });
    connect(_gestures, &MediaGestureArea::wheeled, this, [this](QPointF pos, qreal factor) {
        _zoom.zoomAt(_gestures->mapToItem(this, pos), factor);
        zoomChanged();
    });
    connect(_rerender, &OneShotTimer::timeout, this, &DocumentPane::requestRender);
    updateBar();
}

DocumentPane::~DocumentPane() = default;

QRectF DocumentPane::boundingRect() const
{
    return QRectF(QPointF(), _size);
}

QRectF DocumentPane::pageArea() const
{
    // A pane lower than the bar gets a page area of height 0, not a negative one.
    return QRectF(0, 0, _size.width(), std::max(0.0, _size.height() - BAR_HEIGHT));
}

int DocumentPane::pageCount() const
{
    return _renderer ? _renderer->pageCount() : 0;
}

QString DocumentPane::counterText() const
{
    return pageCount() > 0 ? QStringLiteral("%1 / %2").arg(_page + 1).arg(pageCount()) : QString();
}

void DocumentPane::open(const QString &nativePath, const QString &kind)
{
    // Clears the previous document first, so that even a failed open leaves none of its pages on
    // show.
    close();
    QString error;
    PlaybackModule *playback = PlaybackModule::get(&error);
    if (!playback) {
        showNotice(tr(MISSING_TEXT.toUtf8().constData()));
        emit failed(error);
        return;
    }
    _renderer = playback->createDocumentRenderer(this);
    connect(_renderer, &DocumentRenderer::opened, this, &DocumentPane::onOpened);
    connect(_renderer, &DocumentRenderer::pageRendered, this, &DocumentPane::onRendered);
    _renderer->open(nativePath, kind);
}

void DocumentPane::close()
{
    _rerender->stop();
    delete _renderer;
    // pageCount(), fitPage() and requestRender() test this pointer to tell whether a document is
    // there.
    _renderer = nullptr;
    _pixmap = QPixmap();
    _view->setPixmap(QPixmap());
    _page = 0;
    _renderedPage = -1;
    // Lets shown() be emitted again for the next document.
    _shown = false;
    if (_notice)
        _notice->setVisible(false);
    updateBar();
}

QString DocumentPane::noticeText() const
{
    return _notice ? _notice->shownText() : QString();
}

void DocumentPane::showNotice(const QString &text)
{
    // The notice is created on first use and then reused; close() only hides it.
    if (!_notice)
        _notice = new MissingPartNotice(this);
    _notice->showIn(pageArea(), text);
}

void DocumentPane::onOpened(const QString &error)
{
    if (!error.isEmpty()) {
        emit failed(error);
        return;
    }
    _page = 0;
    fitPage();
    requestRender();
    updateBar();
}

void DocumentPane::fitPage()
{
    const QSizeF points = _renderer ? _renderer->pageSize(_page) : QSizeF();
    const QRectF area = pageArea().adjusted(8, 8, -8, -8);
    // Without a usable page size the fitted rectangle is left empty, which makes requestRender()
    // do nothing.
    if (points.isEmpty() || area.isEmpty()) {
        _fitted = QRectF();
        return;
    }
    // A page of 600 by 800 in an inset area of 800 by 600 becomes 450 by 600. With the margin of 8
    // it then stands at x 183, y 8.
    const QSizeF size = points.scaled(area.size(), Qt::KeepAspectRatio);
    _fitted = QRectF(area.x() + std::floor((area.width() - size.width()) / 2),
                     area.y() + std::floor((area.height() - size.height()) / 2), size.width(),
                     size.height());
    _zoom.setFrame(pageArea(), _fitted);
}

void DocumentPane::requestRender()
{
    if (!_renderer || _fitted.isEmpty())
        return;
    // Rendering follows the zoom: a fitted width of 450 at display ratio 2 and scale 1.5 asks for
    // 1350 pixels.
    const qreal ratio = Artwork::displayRatio() * _zoom.scale();
    const QSize pixels(int(std::ceil(_fitted.width() * ratio)),
                       int(std::ceil(_fitted.height() * ratio)));
    _renderer->render(_page, pixels);
}

void DocumentPane::onRendered(int page, const QImage &image)
{
    // An image for a page that has since been left is dropped.
    if (page != _page)
        return;
    _pixmap = QPixmap::fromImage(image);
    // Makes the picture's logical width equal the fitted width: 900 pixels over 450 gives a ratio
    // of 2.
    _pixmap.setDevicePixelRatio(image.width() / _fitted.width());
    _view->setPixmap(_pixmap);
    _renderedPage = page;
    applyZoom();
    updateBar();
    // shown() is emitted once per opened document, with its first picture, and not for later pages
    // or sharper renderings.
    if (!_shown) {
        _shown = true;
        emit shown();
    }
}

void DocumentPane::applyZoom()
{
    // The picture is drawn at the fitted size whatever resolution it was rendered at.
    const qreal s =
        _pixmap.isNull() ? 1.0 : _fitted.width() / (_pixmap.width() / _pixmap.devicePixelRatio());
    // Applied from left to right: scale to the fitted size, move to the fitted place, then zoom
    // and pan in the pane's coordinates.
    _view->setTransform(QTransform::fromScale(s, s) *
                        QTransform::fromTranslate(_fitted.x(), _fitted.y()) * _zoom.transform());
}

void DocumentPane::zoomChanged()
{
    applyZoom();
    // Until the timer fires the existing picture is merely scaled, so a pinch does not request an
    // image at each step.
    _rerender->start(RERENDER_MS);
}

void DocumentPane::onRelease(QPointF pos)
{
    // On a zoomed page a drag pans, so its release must not turn the page as well.
    if (_zoom.isZoomed())
        return;
    const qreal d = pos.x() - _pressPos.x();
    // A drag to the left goes forward, one to the right goes back; shorter movements do nothing.
    if (std::abs(d) > SWIPE_SHARE * pageArea().width())
        gotoPage(d < 0 ? _page + 1 : _page - 1);
}

void DocumentPane::gotoPage(int page)
{
    // With no document the count is 0, so every page number is refused.
    if (page < 0 || page >= pageCount() || page == _page)
        return;
    _page = page;
    fitPage();
    // The old page would stand at the new page's size: it goes until the new one is there.
    _view->setPixmap(QPixmap());
    // applyZoom() must not measure the old page's picture against the new fitted rectangle.
    _pixmap = QPixmap();
    requestRender();
    updateBar();
    emit pageChanged(page);
}

void DocumentPane::updateBar()
{
    const int count = pageCount();
    _counter->setText(counterText());
    const qreal barY = pageArea().height() + (BAR_HEIGHT - _counter->boundingRect().height()) / 2;
    _counter->setPos(std::floor((_size.width() - _counter->boundingRect().width()) / 2), barY);
    const qreal centre = _size.width() / 2;
    const qreal buttonY = pageArea().height() + (BAR_HEIGHT - _prev->height()) / 2;
    // The buttons' inner edges stay 70 from the centre on either side, whatever the counter's
    // width.
    _prev->setPos(centre - 70 - _prev->width(), buttonY);
    _next->setPos(centre + 70, buttonY);
    _prev->setVisible(count > 1);
    _next->setVisible(count > 1);
    // At either end the button is only dimmed; it still takes taps, which gotoPage() ignores.
    _prev->setOpacity(_page > 0 ? 1.0 : 0.35);
    _next->setOpacity(_page + 1 < count ? 1.0 : 0.35);
}
