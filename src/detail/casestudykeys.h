#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QGraphicsObject;

// The arrow keys of the case-study screen: left pages to the previous design and right
// to the next, as the screen's previous and next buttons do. A key counts once, when it
// reaches a view of the screen's scene, and only while the case study is the screen on
// show and the button for that direction is shown (the buttons fade out while a content
// view is open, and so do the keys). Keys are left to travel on: nothing else is denied
// them.
class CaseStudyKeys : public QObject
{
    Q_OBJECT
public:
    using Page = std::function<void(int step)>;

    // Listens on the application for as long as the screen lives; `page` is called with
    // -1 or +1.
    CaseStudyKeys(QGraphicsObject *screen, QGraphicsObject *previousButton,
                  QGraphicsObject *nextButton, Page page);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static bool onShow(const QGraphicsObject *item);

    QPointer<QGraphicsObject> _screen;
    QPointer<QGraphicsObject> _previous;
    QPointer<QGraphicsObject> _next;
    Page _page;
};
