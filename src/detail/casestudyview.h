#pragma once

#include "platform/displayobject.h"

// What a view of the case-study screen offers the screen that hosts it in its frosted
// content region (details, gallery, videos, components, related designs).
//
// - activate() brings the view up to date with the current design; the screen calls it
//   each time it puts the view into the content region. Views rebuild only what the
//   design change requires.
// - viewWidth() and viewHeight() are the size of its content, which sizes the clip area
//   and the frost.
// - resized() ("resize") is announced whenever the content has changed size.
// - The screen fades the view in and out and switches touches to its children off while
//   the content scrolls (setChildrenTakeTouches).
//
// The view's rectangle covers its content, so a press anywhere on it can start a scroll.
class CaseStudyView : public DisplayObject
{
    Q_OBJECT
public:
    explicit CaseStudyView(QGraphicsItem *parent = nullptr);

    virtual void activate() = 0;
    virtual qreal viewWidth() const = 0;
    virtual qreal viewHeight() const = 0;
    QSizeF viewSize() const { return QSizeF(viewWidth(), viewHeight()); }

    void setChildrenTakeTouches(bool take);
    bool childrenTakeTouches() const { return _childrenTakeTouches; }

    QRectF boundingRect() const override;

signals:
    void resized();

protected:
    // Subclasses call this when their size has changed, before announcing it.
    void sizeChanged();
    bool sceneEventFilter(QGraphicsItem *watched, QEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;

private:
    bool _childrenTakeTouches = true;
};
