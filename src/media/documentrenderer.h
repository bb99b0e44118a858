#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QSizeF>
#include <QString>

// Reads one document and renders its pages on a thread of its own, so that the UI
// thread never parses or rasterises a page. A PDF is read with QPdfDocument; a picture
// (JPEG, PNG) is a document of one page. Pages are rendered on white at the pixel size
// asked for (the caller multiplies by the screen's pixel ratio).
//
// open() reports once with opened(); render() delivers pageRendered() for the latest
// request only: a request replaced before its turn is never rendered. Everything is
// reported on the thread that created the renderer. Deleting the renderer stops the
// thread after the page under way.
//
// The renderer is made by the playback part (PlaybackModule), which holds the PDF
// library; the document pane knows it only through this interface.
class DocumentRenderer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // kind: "pdf" or "image".
    virtual void open(const QString &nativePath, const QString &kind) = 0;
    virtual void render(int page, QSize pixelSize) = 0;

    bool isOpen() const { return pageCount() > 0; }
    virtual int pageCount() const = 0;
    // A page's size in points (a picture's in pixels).
    virtual QSizeF pageSize(int page) const = 0;

    // The playback part's renderer; made through PlaybackModule::createDocumentRenderer.
    static DocumentRenderer *createThreaded(QObject *parent);

signals:
    void opened(const QString &error);
    void pageRendered(int page, const QImage &image);
};
