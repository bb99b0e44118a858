#pragma once

#include "catalogue/sliderbutton.h"
#include "platform/displayobject.h"

#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QPointF>
#include <QPointer>
#include <QVariantMap>
#include <optional>

class GlassFroster;
class QGraphicsScene;
class QGraphicsRectItem;
class Slide;
class TouchArea;

// The featured band above the explore list: the catalogue's featured pictures, one page
// at a time, paged endlessly by swipes, the previous and next buttons and the arrow
// keys; a tap on a page opens the design it features. A frosted layer on top frosts the
// part of the page below the list's top edge (moveFrosted).
//
// Endless paging rests on a strip of pages: the slides that have loaded, in query
// order whatever order they arrived in, then a copy of the first and a copy of the
// second. An animation that ends on the first page jumps to the copy of the first; one
// that ends on the last page (the copy of the second) jumps to the real second slide.
// Both jumps show the same picture. Every arrival re-lays the strip and rests the view
// on the first slide.
//
// With fewer than two slides the band shows what it has and does not page: the buttons
// fade out, arrow keys and drags do nothing, so no empty copy page ever shows.
//
// Memory follows the screen, not the number of slides: at most MAX_LOADING slide
// pictures are decoded at a time (the rest wait their turn in query order), and once a
// slide has joined, only the slides within KEEP_NEAR pages of the page on show, going
// round the strip, keep their pictures; the others let theirs go and decode them again
// when they come near. The first two slides keep theirs, which the copies share.
class SwipeSlider : public DisplayObject
{
    Q_OBJECT
    Q_PROPERTY(qreal viewportX READ viewportX WRITE setViewportX)
public:
    static constexpr double DRAG_SENSITIVITY = 0.25;
    static constexpr int COPY_INDEX_0 = 998;
    static constexpr int COPY_INDEX_1 = 999;
    static constexpr int PAGE_MS = 350;
    // A tap opens a design only if the finger drifted less than this sideways.
    static constexpr int TAP_DRIFT = 15;
    // A drag longer than this refrosts on every frame.
    static constexpr int REFROST_DISTANCE = 10;
    static inline const QString FROST_ID = QStringLiteral("swipeSlider");
    static constexpr int MAX_LOADING = 4;
    // A drag moves the view at most about one page: two on each side are always ready.
    static constexpr int KEEP_NEAR = 2;

    explicit SwipeSlider(QGraphicsItem *parent = nullptr);
    ~SwipeSlider() override;

    // The previous and next buttons, placed and owned by the explore list.
    void init(SliderButton *prev, SliderButton *next);
    void addSlide(const QVariantMap &data);
    void reset();
    // The frosted region becomes (0, yp) down to below the screen's bottom.
    void moveFrosted(int yp);

    // As the previous and next buttons.
    void previous();
    void next();

    // Opens the design of the page on show, as a tap does: false when there is none.
    bool openCurrentDesign();
    // Position in the explore paging list of the design on page _page, or -1.
    int pagePosition() const;

    int pageCount() const { return int(_slideImages.size()); }
    Slide *slideAt(int page) const;
    QList<int> stripIndexes() const;
    Slide *copy0() const { return _slide0; }
    Slide *copy1() const { return _slide1; }
    int slideCount() const { return _slideCount; }
    int loadedCount() const { return pageCount() - 2; }
    // Slides whose pictures are being decoded for the first time, and those waiting.
    int loadingCount() const { return _loadingCount; }
    int waitingCount() const { return int(_waiting.size()); }
    // Slides of the strip (copies aside) that hold a decoded picture now.
    int decodedCount() const;
    bool canPage() const { return loadedCount() >= 2; }

    qreal viewportX() const { return _scrollX; }
    void setViewportX(qreal x);
    qreal page() const { return _page; }
    std::optional<qreal> targetX() const { return _targetX; }
    bool isMoving() const { return _moving; }
    bool isFollowing() const { return _following; }
    int distance() const { return _distance; }
    qreal pageWidth() const { return _w; }

    GlassFroster *froster() const { return _froster; }
    TouchArea *trigger() const { return _trigger; }
    QGraphicsItem *strip() const;
    QGraphicsItem *viewport() const;
    SliderButton *prevButton() const { return _prev_mc; }
    SliderButton *nextButton() const { return _next_mc; }

signals:
    // A slide has loaded and joined the strip.
    void slideJoined(int index);
    // A page animation has ended (after any jump).
    void moveEnded();
    // The frosted layer has been rendered again.
    void refrosted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        Slide *slide;
        int index;
    };

    struct Waiting
    {
        QPointer<Slide> slide;
        QVariantMap data;
        int index;
    };

    void onSlideComplete(Slide *slide);
    void onSlideEnded();
    void startWaiting();
    void keepNear(int page);
    void moveToTarget();
    void onMoveEnded();
    void updateFrosted();
    void updateButtons(int fadeMs = 250);
    void onPressed(QPointF pos);
    void onFrame();
    void followPointer(qreal pointerX);
    void finishDrag(QPointF pos);
    void onTapped(QPointF pos);
    void listenToKeys();

    qreal _w;
    qreal _h;
    QGraphicsRectItem *_viewport = nullptr;
    DisplayObject *_container = nullptr;
    TouchArea *_trigger = nullptr;
    GlassFroster *_froster = nullptr;
    Slide *_slide0 = nullptr;
    Slide *_slide1 = nullptr;
    QImage _bitmapData0;
    QImage _bitmapData1;
    QList<Entry> _slideImages;
    int _slideCount = 0;
    int _loadingCount = 0;
    QList<Waiting> _waiting;
    qreal _stackTop = 0;

    qreal _scrollX;
    qreal _page = 1;
    std::optional<qreal> _targetX;
    bool _moving = false;

    bool _following = false;
    qreal _dragStartX = 0;
    qreal _dragScrollX = 0;
    qreal _pressX = 0;
    int _distance = 0;
    QMetaObject::Connection _frameConnection;
    bool _keysListened = false;
    QPointer<QGraphicsScene> _keyScene;

    QPointer<SliderButton> _prev_mc;
    QPointer<SliderButton> _next_mc;
};
