#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

// Reads one document and renders its pages on a thread of its own, so that the UI
// thread never parses or rasterises a page. A PDF is read with QPdfDocument; a picture
// (JPEG, PNG) is a document of one page. Pages are rendered on white at the pixel size
// asked for (the caller multiplies by the screen's pixel ratio).
//
// open() reports once with opened(); render() delivers pageRendered() for the latest
// request only: a request replaced before its turn is never rendered. Everything is
// reported on the thread that created the renderer. Deleting the renderer stops the
// thread after the page under way.
class DocumentRenderer : public QObject
{
    Q_OBJECT
public:
    explicit DocumentRenderer(QObject *parent = nullptr);
    ~DocumentRenderer() override;

    // kind: "pdf" or "image".
    void open(const QString &nativePath, const QString &kind);
    void render(int page, QSize pixelSize);

    bool isOpen() const { return !_pageSizes.isEmpty(); }
    int pageCount() const { return int(_pageSizes.size()); }
    // A page's size in points (a picture's in pixels).
    QSizeF pageSize(int page) const;

signals:
    void opened(const QString &error);
    void pageRendered(int page, const QImage &image);

private:
    class Worker;
    QThread *_thread;
    Worker *_worker;
    std::shared_ptr<std::atomic<quint64>> _latest;
    QList<QSizeF> _pageSizes;
};
