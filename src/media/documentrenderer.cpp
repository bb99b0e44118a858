/*
 * Splits the work on a document between the application's thread and a worker thread, passing
 * closures between their event loops. Requests go to the worker and are handled in the order
 * posted; results come back through closures queued on the application object, which store the
 * page sizes or emit the signals. The page sizes are therefore written on the application's
 * thread, not by the worker. A request number shared by both sides lets a replaced render drop out
 * before or after its drawing.
 */
#include "media/documentrenderer.h"

#include "media/logging.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

class Worker : public QObject
{
public:
    // Made in open() and so on the worker's thread; while it is null, render() reads the picture
    // at imagePath instead.
    QPdfDocument *pdf = nullptr;
    QString imagePath;

    QString open(const QString &path, const QString &kind, QList<QSizeF> *sizes)
    {
        if (kind == QLatin1String("image")) {
            // Only the size is read here; the pixels are decoded in render(), at the size then
            // asked for.
            QImageReader reader(path);
            const QSize size = reader.size();
            if (!size.isValid())
                return reader.errorString();
            imagePath = path;
            sizes->append(QSizeF(size));
            return {};
        }
        pdf = new QPdfDocument(this);
        const QPdfDocument::Error error = pdf->load(path);
        if (error != QPdfDocument::Error::None)
            return QStringLiteral("the document cannot be read (error %1)").arg(int(error));
        for (int i = 0; i < pdf->pageCount(); ++i)
            sizes->append(pdf->pagePointSize(i));
        if (sizes->isEmpty())
            return QStringLiteral("the document has no pages");
        return {};
    }

    QImage render(int page, QSize size)
    {
        QImage page_image(size, QImage::Format_RGB32);
        page_image.fill(Qt::white);
        QImage content;
        if (pdf) {
            // Rendered with a transparent background: drawn over white.
            content = pdf->render(page, size);
        } else {
            QImageReader reader(imagePath);
            reader.setScaledSize(size);
            content = reader.read();
        }
        // A null image tells the closure in ThreadedRenderer::render() that the page failed; it
        // logs this and emits nothing.
        if (content.isNull())
            return {};
        QPainter painter(&page_image);
        painter.drawImage(QRect(QPoint(), size), content);
        return page_image;
    }
};

class ThreadedRenderer final : public DocumentRenderer
{
public:
    explicit ThreadedRenderer(QObject *parent);
    ~ThreadedRenderer() override;

    void open(const QString &nativePath, const QString &kind) override;
    void render(int page, QSize pixelSize) override;
    int pageCount() const override { return int(_pageSizes.size()); }
    QSizeF pageSize(int page) const override;

private:
    QThread *_thread;
    Worker *_worker;
    // Number of the newest render request. Ownership is shared because a closure still queued may
    // read it after the renderer is gone.
    std::shared_ptr<std::atomic<quint64>> _latest;
    QList<QSizeF> _pageSizes;
};

ThreadedRenderer::ThreadedRenderer(QObject *parent)
    : DocumentRenderer(parent), _thread(new QThread), _worker(new Worker),
      _latest(std::make_shared<std::atomic<quint64>>(0))
{
    _thread->setObjectName(QStringLiteral("document renderer"));
    // The worker is made without a parent, since Qt does not move an object with a parent to
    // another thread. Its deletion hangs on the thread's finished signal instead.
    _worker->moveToThread(_thread);
    connect(_thread, &QThread::finished, _worker, &QObject::deleteLater);
    _thread->start();
}

ThreadedRenderer::~ThreadedRenderer()
{
    // No ordinary request carries this number, so a render that starts now returns at once. A
    // closure under way still runs to its end, and wait() blocks until then; the thread object may
    // be deleted only after that.
    _latest->store(~quint64(0));
    _thread->quit();
    _thread->wait();
    delete _thread;
}

QSizeF ThreadedRenderer::pageSize(int page) const
{
    return page >= 0 && page < _pageSizes.size() ? _pageSizes[page] : QSizeF();
}

void ThreadedRenderer::open(const QString &nativePath, const QString &kind)
{
    // The guarded pointer is only carried through the worker's thread and is tested back on the
    // application's thread. The worker is captured separately so that its thread need not touch
    // the renderer.
    QPointer<ThreadedRenderer> self(this);
    Worker *worker = _worker;
    QMetaObject::invokeMethod(_worker, [self, worker, nativePath, kind] {
        QList<QSizeF> sizes;
        const QString error = worker->open(nativePath, kind, &sizes);
        QMetaObject::invokeMethod(
            qApp,
            [self, sizes, error] {
                if (!self)
                    return;
                // A failure empties the list before opened() goes out, so a slot already sees a
                // page count of 0.
                self->_pageSizes = error.isEmpty() ? sizes : QList<QSizeF>();
                if (!error.isEmpty())
                    qCWarning(lcMedia) << "document not opened:" << error;
                emit self->opened(error);
            },
            Qt::QueuedConnection);
    });
}

void ThreadedRenderer::render(int page, QSize pixelSize)
{
    // Refused before a number is taken, so a bad page or an empty size does not cancel a valid
    // request still waiting.
    if (page < 0 || page >= pageCount() || pixelSize.isEmpty())
        return;
    // With request 1 being drawn when 2 and 3 arrive, the number stands at 3: the picture of 1 is
    // dropped on its return, 2 ends without drawing, and 3 is delivered.
    const quint64 request = ++*_latest;
    const std::shared_ptr<std::atomic<quint64>> latest = _latest;
    QPointer<ThreadedRenderer> self(this);
    Worker *worker = _worker;
    QMetaObject::invokeMethod(_worker, [self, worker, latest, request, page, pixelSize] {
        if (latest->load() != request)
            return;
        const QImage image = worker->render(page, pixelSize);
        QMetaObject::invokeMethod(
            qApp,
            [self, latest, request, page, image] {
                if (!self || latest->load() != request)
                    return;
                if (image.isNull())
                    qCWarning(lcMedia) << "page" << page + 1 << "not rendered";
                else
                    emit self->pageRendered(page, image);
            },
            Qt::QueuedConnection);
    });
}

} // namespace

DocumentRenderer *DocumentRenderer::createThreaded(QObject *parent)
{
    return new ThreadedRenderer(parent);
}
