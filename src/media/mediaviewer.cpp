/*
 * Keeps one video pane, one document pane and one notice as children and puts at most one medium
 * on show. Both show methods call close() first, make the pane again if its viewport changed, then
 * open the file in it. _kind records which pane the state queries ask. The panes' shown and failed
 * signals are passed straight on.
 */
#include "media/mediaviewer.h"

#include "core/constants.h"
#include "media/abstractvideopane.h"
#include "media/documentpane.h"
#include "media/missingpartnotice.h"
#include "media/playbackmodule.h"

#include <cmath>

QRectF MediaViewer::videoViewport()
{
    const qreal w = std::round(960 * Constants::SCREEN_SCALE);
    // The height follows from the rounded width. At scale 1 on a 1024 by 768 screen this gives 960
    // by 540 at (32, 114).
    const qreal h = std::round(w * 9 / 16);
    return QRectF(std::floor((Constants::SCREEN_WIDTH_FULL - w) / 2),
                  std::floor((Constants::SCREEN_HEIGHT - h) / 2), w, h);
}

QRectF MediaViewer::documentViewport()
{
    return QRectF(20, 60, Constants::SCREEN_WIDTH_FULL - 40, Constants::SCREEN_HEIGHT - 90);
}

MediaViewer::MediaViewer(QGraphicsItem *parent) : DisplayObject(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
}

MediaViewer::~MediaViewer()
{
    close();
}

void MediaViewer::showVideo(const QString &nativePath)
{
    close();
    // Panes are made for the screen's size at the time and made again if it changed.
    const QRectF viewport = videoViewport();
    if (!_video || _videoRect != viewport) {
        QString error;
        // Fetched before the old pane is deleted. On failure _kind stays None from close(), so the
        // queries report no medium while the notice stands.
        PlaybackModule *playback = PlaybackModule::get(&error);
        if (!playback) {
            showNotice(viewport, tr(VIDEO_MISSING_TEXT.toUtf8().constData()));
            emit failed(error);
            return;
        }
        delete _video;
        _video = playback->createVideoPane(viewport.size(), this);
        _videoRect = viewport;
        connect(_video, &AbstractVideoPane::shown, this, &MediaViewer::shown);
        connect(_video, &AbstractVideoPane::failed, this, &MediaViewer::failed);
    }
    _video->setPos(viewport.topLeft());
    _video->setVisible(true);
    // Set before open(), so a signal sent from inside it would find the queries already asking
    // this pane.
    _kind = Kind::Video;
    _video->open(nativePath);
}

void MediaViewer::showDocument(const QString &nativePath, const QString &kind)
{
    close();
    const QRectF viewport = documentViewport();
    if (!_document || _documentRect != viewport) {
        delete _document;
        _document = new DocumentPane(viewport.size(), this);
        _documentRect = viewport;
        connect(_document, &DocumentPane::shown, this, &MediaViewer::shown);
        connect(_document, &DocumentPane::failed, this, &MediaViewer::failed);
    }
    _document->setPos(viewport.topLeft());
    _document->setVisible(true);
    _kind = Kind::Document;
    // The pane stays visible either way, since it carries its own notice; _kind decides whether a
    // document counts as open.
    _document->open(nativePath, kind);
    // Without the playback part the pane only says so: there is no document on show.
    if (!_document->noticeText().isEmpty())
        _kind = Kind::None;
}

// Hides and closes but deletes nothing, so the next medium with the same viewport reuses its pane.
void MediaViewer::close()
{
    if (_notice)
        _notice->setVisible(false);
    if (_video) {
        _video->close();
        _video->setVisible(false);
    }
    if (_document) {
        _document->close();
        _document->setVisible(false);
    }
    _kind = Kind::None;
}

bool MediaViewer::isShown() const
{
    // _kind names a pane only after it was made, so the pointers need no null check here.
    switch (_kind) {
    case Kind::Video:
        return _video->hasFirstFrame();
    case Kind::Document:
        return _document->isShown();
    case Kind::None:
        break;
    }
    return false;
}

QString MediaViewer::stateName() const
{
    switch (_kind) {
    case Kind::Video:
        return _video->stateName();
    case Kind::Document:
        return QStringLiteral("shown");
    case Kind::None:
        break;
    }
    return QStringLiteral("none");
}

qint64 MediaViewer::position() const
{
    switch (_kind) {
    case Kind::Video:
        return _video->position();
    case Kind::Document:
        return _document->page() + 1;
    case Kind::None:
        break;
    }
    return 0;
}

QString MediaViewer::noticeText() const
{
    return _notice ? _notice->shownText() : QString();
}

void MediaViewer::showNotice(const QRectF &viewport, const QString &text)
{
    if (!_notice)
        _notice = new MissingPartNotice(this);
    _notice->showIn(viewport, text);
}
