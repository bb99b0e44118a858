// The bare Qt program the start-up benchmark measures the application against: a
// 1024x768 view of a scene with one picture (decoded on the UI thread), which prints
// "timing: first paint N ms" (from process start, as the application's --timings
// does) once its first paint has finished, and quits.
//
//   startup_baseline PICTURE

#include "platform/timings.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImageReader>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

namespace {
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QWidget *viewport) : _viewport(viewport) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != _viewport || event->type() != QEvent::Paint || _done)
            return false;
        _done = true;
        // The paint itself, then the mark: the figure ends when the picture is drawn.
        _viewport->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);
        Timings::mark(QStringLiteral("first paint"));
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return true;
    }

private:
    QWidget *_viewport;
    bool _done = false;
};
} // namespace

int main(int argc, char **argv)
{
    Timings::setEnabled(true);
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_baseline PICTURE\n");
        return 2;
    }
    QGraphicsScene scene(0, 0, 1024, 768);
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    const QImage picture = reader.read();
    if (picture.isNull()) {
        std::fprintf(stderr, "startup_baseline: %s\n", qPrintable(reader.errorString()));
        return 1;
    }
    scene.addPixmap(QPixmap::fromImage(picture));
    QGraphicsView view(&scene);
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setFixedSize(1024, 768);
    FirstPaint probe(view.viewport());
    view.viewport()->installEventFilter(&probe);
    view.show();
    return app.exec();
}
