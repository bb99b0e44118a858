#include "platform/stage.h"

#include "platform/displayobject.h"
#include "platform/keyboardfocus.h"
#include "platform/stageaccessibility.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {
Stage *g_stage = nullptr;

// The window's view: fits the scene whenever the window changes size.
class StageView : public QGraphicsView
{
public:
    StageView(QGraphicsScene *scene, Stage *stage) : QGraphicsView(scene), _stage(stage) {}

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QGraphicsView::resizeEvent(event);
        _stage->fitView();
    }

private:
    Stage *_stage;
};
} // namespace

QSize Stage::sceneSizeFor(QSize window)
{
    if (window.isEmpty())
        return QSize(DESIGN_WIDTH, DESIGN_HEIGHT);
    // Wider than 4:3: the design's height and the window's shape. Narrower (or taller):
    // the design itself, shown whole with the rest of the window left dark.
    if (qint64(window.width()) * DESIGN_HEIGHT >= qint64(window.height()) * DESIGN_WIDTH) {
        const qreal scale = qreal(window.height()) / DESIGN_HEIGHT;
        return QSize(std::max(DESIGN_WIDTH, int(std::lround(window.width() / scale))),
                     DESIGN_HEIGHT);
    }
    return QSize(DESIGN_WIDTH, DESIGN_HEIGHT);
}

qreal Stage::scaleFor(QSize window, QSize scene)
{
    if (window.isEmpty() || scene.isEmpty())
        return 1;
    return std::min(qreal(window.width()) / scene.width(), qreal(window.height()) / scene.height());
}

qreal Stage::renderScale()
{
    return g_stage ? g_stage->_renderScale : 1;
}

Stage::Stage(QSize scene, QObject *parent) : Stage(scene, scene, parent)
{}

Stage::Stage(QSize scene, QSize window, QObject *parent)
    : QObject(parent), _size(scene), _window(window.isEmpty() ? scene : window)
{
    g_stage = this;
    _viewScale = scaleFor(_window, _size);
    // Artwork made at start-up is drawn at this scale for the whole run; pixmaps are
    // never rendered below the screen's own resolution.
    _renderScale = std::max<qreal>(1, _viewScale);
    _scene = new QGraphicsScene(this);
    _scene->setSceneRect(0, 0, _size.width(), _size.height());
    _scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    _scene->setBackgroundBrush(Qt::black);
    _root = new DisplayObject;
    _top = new DisplayObject;
    _top->setZValue(1000);
    _scene->addItem(_root);
    _scene->addItem(_top);

    _ticker = new QTimer(this);
    _ticker->setTimerType(Qt::PreciseTimer);
    _ticker->setInterval(1000 / _frameRate);
    connect(_ticker, &QTimer::timeout, this, &Stage::advanceFrame);
    _ticker->start();
}

Stage::~Stage()
{
    if (g_stage == this)
        g_stage = nullptr;
    delete _keyboardFocus;
    delete _view;
}

Stage *Stage::instance()
{
    return g_stage;
}

void Stage::resize(QSize size)
{
    _size = size;
    _scene->setSceneRect(0, 0, size.width(), size.height());
    if (_view) {
        _view->setSceneRect(0, 0, size.width(), size.height());
        fitView();
    }
    emit resized(size);
}

void Stage::watchKeys(QObject *filter)
{
    if (!filter)
        return;
    if (_view)
        _view->installEventFilter(filter);
    else
        _keyWatchers.append(filter);
}

void Stage::fitView()
{
    if (!_view)
        return;
    // The view has no frame and no scroll bars, so its viewport is the view itself; the
    // view's own size is right also before it is first shown.
    const QSize window = _view->size();
    _viewScale = scaleFor(window, _size);
    _view->setTransform(QTransform::fromScale(_viewScale, _viewScale));
}

void Stage::setFrameRate(int framesPerSecond)
{
    framesPerSecond = std::max(1, framesPerSecond);
    if (framesPerSecond == _frameRate)
        return;
    _frameRate = framesPerSecond;
    _ticker->setInterval(1000 / _frameRate);
    emit frameRateChanged(_frameRate);
}

void Stage::setTickerRunning(bool running)
{
    if (running)
        _ticker->start();
    else
        _ticker->stop();
}

void Stage::advanceFrame()
{
    emit frame();
}

QGraphicsView *Stage::createView()
{
    if (_view)
        return _view;
    // Before the view exists, so that assistive technology's first look at it finds the
    // display's items.
    StageAccessibility::install();
    _view = new StageView(_scene, this);
    _view->setFrameShape(QFrame::NoFrame);
    _view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _view->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                          QPainter::TextAntialiasing);
    _view->setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    _view->setOptimizationFlag(QGraphicsView::DontSavePainterState, true);
    // A window of another shape than the scene shows it centred, on the scene's dark
    // background.
    _view->setAlignment(Qt::AlignCenter);
    _view->setBackgroundBrush(_scene->backgroundBrush());
    _view->setSceneRect(0, 0, _size.width(), _size.height());
    _view->setMinimumSize(320, 240);
    _view->resize(_window);
    fitView();
    for (const QPointer<QObject> &filter : std::as_const(_keyWatchers))
        if (filter)
            _view->installEventFilter(filter);
    _keyWatchers.clear();
    _view->setFocusPolicy(Qt::StrongFocus);
    _keyboardFocus = new KeyboardFocus(_view, this);
    return _view;
}
