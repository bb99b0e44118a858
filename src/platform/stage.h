#pragma once

#include <QObject>
#include <QSize>

class QGraphicsScene;
class QGraphicsView;
class QTimer;
class DisplayObject;

// The display: one scene the size of the screen, shown by one view, with a frame
// ticker (30 frames a second by default) that drives all per-frame motion. There is
// one stage per process; widgets reach it through instance().
//
// Layers: root() holds the application; top() sits above it for dialogs.
class Stage : public QObject
{
    Q_OBJECT
public:
    explicit Stage(QSize size, QObject *parent = nullptr);
    ~Stage() override;

    static Stage *instance();

    QGraphicsScene *scene() const { return _scene; }
    QGraphicsView *view() const { return _view; }
    DisplayObject *root() const { return _root; }
    DisplayObject *top() const { return _top; }

    QSize size() const { return _size; }
    void resize(QSize size);

    int frameRate() const { return _frameRate; }
    void setFrameRate(int framesPerSecond);

    // The automatic ticker; tests stop it and call advanceFrame() themselves.
    void setTickerRunning(bool running);
    void advanceFrame();

    // Creates the window view (not needed offscreen for scene-only tests).
    QGraphicsView *createView();

signals:
    void frame();
    void frameRateChanged(int framesPerSecond);
    void resized(QSize size);

private:
    QGraphicsScene *_scene = nullptr;
    QGraphicsView *_view = nullptr;
    DisplayObject *_root = nullptr;
    DisplayObject *_top = nullptr;
    QTimer *_ticker = nullptr;
    QSize _size;
    int _frameRate = 30;
};
