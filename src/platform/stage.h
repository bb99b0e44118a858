#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>

class QGraphicsScene;
class QGraphicsView;
class QTimer;
class DisplayObject;
class KeyboardFocus;

// The display: one scene the size of the screen, shown by one view, with a frame
// ticker (30 frames a second by default) that drives all per-frame motion. There is
// one stage per process; widgets reach it through instance().
//
// The screens are designed for a 1024x768 landscape screen. A window or screen of
// another size is filled by scaling: the scene keeps the design's height of 768 points
// and takes the screen's shape in width (a 1280x800 tablet gets a scene of 1229x768,
// whose screens extend their backgrounds to the edges), and the view scales it to the
// window (2048x1536 at a pixel ratio of 1 shows the 1024x768 scene at twice the size).
// When the window is resized later the scene stays as it was and is scaled to fit,
// centred. Artwork renders at the screen's pixel ratio times renderScale(), so it stays
// crisp at the size it is shown.
//
// Layers: root() holds the application; top() sits above it for dialogs.
class Stage : public QObject
{
    Q_OBJECT
public:
    static constexpr int DESIGN_WIDTH = 1024;
    static constexpr int DESIGN_HEIGHT = 768;

    // scene: the scene's size in points; window: the window (or screen) in
    // device-independent pixels, the scene's size when not given. The application
    // passes sceneSizeFor(window) and window.
    explicit Stage(QSize scene, QObject *parent = nullptr);
    Stage(QSize scene, QSize window, QObject *parent = nullptr);
    ~Stage() override;

    static Stage *instance();

    QGraphicsScene *scene() const { return _scene; }
    QGraphicsView *view() const { return _view; }
    DisplayObject *root() const { return _root; }
    DisplayObject *top() const { return _top; }

    // The scene's size in points, which the screens lay themselves out in.
    QSize size() const { return _size; }
    void resize(QSize size);

    // The scene size for a window of that size: the design's height, the window's shape
    // (never narrower than the design), and the scale that shows it in the window.
    static QSize sceneSizeFor(QSize window);
    static qreal scaleFor(QSize window, QSize scene);
    // The view's scale now (1 when the window is the scene's size).
    qreal viewScale() const { return _viewScale; }
    // The scale artwork and pictures are rendered at beyond the screen's pixel ratio:
    // the view's scale when the stage was made (1 without a stage).
    static qreal renderScale();

    int frameRate() const { return _frameRate; }
    void setFrameRate(int framesPerSecond);

    // The automatic ticker; tests stop it and call advanceFrame() themselves.
    void setTickerRunning(bool running);
    void advanceFrame();

    // Creates the window view (not needed offscreen for scene-only tests).
    QGraphicsView *createView();

    // Key presses reach the display through its view: filter watches them there (now, or
    // once the view is made), and only there, not on every object of the application.
    void watchKeys(QObject *filter);

    // Fits the scene into the view's current size (called when the view is resized).
    void fitView();

    // Tab focus over the controls on show, made with the view (null before).
    KeyboardFocus *keyboardFocus() const { return _keyboardFocus; }

signals:
    void frame();
    void frameRateChanged(int framesPerSecond);
    void resized(QSize size);

private:
    QGraphicsScene *_scene = nullptr;
    QGraphicsView *_view = nullptr;
    KeyboardFocus *_keyboardFocus = nullptr;
    DisplayObject *_root = nullptr;
    DisplayObject *_top = nullptr;
    QTimer *_ticker = nullptr;
    QList<QPointer<QObject>> _keyWatchers; // waiting for the view
    QSize _size;
    QSize _window;
    qreal _viewScale = 1;
    qreal _renderScale = 1;
    int _frameRate = 30;
};
