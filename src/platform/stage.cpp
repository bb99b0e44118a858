#include "platform/stage.h"

#include "platform/displayobject.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTimer>

namespace {
Stage *g_stage = nullptr;
}

Stage::Stage(QSize size, QObject *parent) : QObject(parent), _size(size)
{
    g_stage = this;
    _scene = new QGraphicsScene(this);
    _scene->setSceneRect(0, 0, size.width(), size.height());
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
    if (_view)
        _view->resize(size);
    emit resized(size);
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
    _view = new QGraphicsView(_scene);
    _view->setFrameShape(QFrame::NoFrame);
    _view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _view->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                          QPainter::TextAntialiasing);
    _view->setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    _view->setOptimizationFlag(QGraphicsView::DontSavePainterState, true);
    _view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _view->setSceneRect(0, 0, _size.width(), _size.height());
    _view->setFixedSize(_size);
    _view->setFocusPolicy(Qt::StrongFocus);
    return _view;
}
