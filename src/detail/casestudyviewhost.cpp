/*
 * Takes one view at a time through fade-out, placing, fitting and fade-in. show() notes the wanted
 * view and starts a fade, whose end calls putOnShow(); that makes the view current, fits it and
 * activates it. The fade-in is started by the frost layer's resized signal, not by the code that
 * places the view. fit() derives clip, mask, position, frost and scrolling from the view's size
 * and runs again when the current view announces a new one.
 */
#include "detail/casestudyviewhost.h"

#include "detail/casestudycontenthost.h"
#include "detail/casestudygeometry.h"
#include "detail/casestudyview.h"
#include "platform/tween.h"
#include "toolkit/displaytree.h"
#include "toolkit/filledrect.h"
#include "toolkit/glassfroster.h"
#include "toolkit/iphonescroll.h"

namespace G = CaseStudyGeometry;

CaseStudyViewHost::CaseStudyViewHost(GlassFroster *contentLayer, QGraphicsItem *screen,
                                     QObject *parent)
    : QObject(parent), _contentLayer(contentLayer), _host(new CaseStudyContentHost(screen)),
      _clipArea(new FilledRect(QSizeF(0, 0), Qt::white, _host)), _scroller(new IPhoneScroll(this))
{
    _host->setObjectName(QStringLiteral("content_host"));
    _clipArea->setVisible(false);
    _clipArea->setAcceptedMouseButtons(Qt::NoButton);

    _scroller->setDir(IPhoneScroll::VERT);
    connect(_scroller, &IPhoneScroll::scrollStarted, this, [this] {
        if (_currentView)
            _currentView->setChildrenTakeTouches(false);
    });
    connect(_scroller, &IPhoneScroll::scrollEnded, this, [this] {
        if (_currentView)
            _currentView->setChildrenTakeTouches(true);
    });
    // The view fades in once its glass has arrived.
    connect(_contentLayer, &GlassFroster::resized, this, [this] {
        if (_currentView)
            Tween::fadeIn(_currentView, VIEW_FADE_MS);
    });
}

void CaseStudyViewHost::show(CaseStudyView *view)
{
    if (!view)
        return;
    _showing = true;
    _wanted = view;
    // With nothing on show, or with the same view asked for again, the view itself is faded out,
    // so that it later fades in from transparent.
    CaseStudyView *fading = _currentView && _currentView != view ? _currentView.data() : view;
    // A view deleted while the fade runs arrives in putOnShow() as null.
    QPointer<CaseStudyView> target(view);
    Tween::fadeOut(fading, VIEW_FADE_MS, [this, target] { putOnShow(target); });
}

void CaseStudyViewHost::clear(int fadeMs)
{
    // A fade started by show() may still end after this; with _showing false it then just spreads
    // the frost over the whole screen.
    _showing = false;
    _wanted = nullptr;
    takeOffShow();
    Tween::fadeOut(_contentLayer, fadeMs);
}

void CaseStudyViewHost::remove(CaseStudyView *view)
{
    if (view && view == _currentView)
        takeOffShow();
}

void CaseStudyViewHost::hideFrost()
{
    Tween::fadeOut(_contentLayer, 0);
}

void CaseStudyViewHost::frostWholeScreen()
{
    const QRect full = G::fullFrostRegion();
    _contentLayer->resize(full.x(), full.y(), full.width(), full.height());
}

void CaseStudyViewHost::putOnShow(CaseStudyView *view)
{
    // The view on show leaves even if the one passed in turns out to be no longer wanted.
    takeOffShow();
    if (!_showing) {
        frostWholeScreen();
        return;
    }
    // Another view was asked for while this one's fade ran: that one's turn will come.
    if (!view || view != _wanted)
        return;

    _currentView = view;
    // stackBefore() works among siblings only, so the view must become a child of the host first.
    view->setParentItem(_host);
    // The clip area lies over the view, as the scroller's measure of the visible part.
    view->stackBefore(_clipArea);
    _scroller->setTarget(view, _clipArea);
    listenToResize(view);
    view->setX(G::SIDEBAR);
    _clipArea->setX(G::SIDEBAR);
    fit();
    // Also when a fade-out of the frost is still running: the view needs its glass.
    if (!_contentLayer->isVisible() || _contentLayer->opacity() < 1 ||
        Tween::isTweening(_contentLayer, "opacity"))
        Tween::fadeIn(_contentLayer, VIEW_FADE_MS);
    // Measured before activation; the view's resize corrects the measures.
    view->activate();
}

void CaseStudyViewHost::takeOffShow()
{
    if (_currentView) {
        // A view taken off in mid-scroll would otherwise stay without touches for its children,
        // because scrollEnded acts on the current view alone.
        _currentView->setChildrenTakeTouches(true);
        DisplayTree::detach(_currentView);
    }
    _currentView = nullptr;
    if (_scroller->target())
        _scroller->deactivate();
}

void CaseStudyViewHost::fit()
{
    CaseStudyView *view = _currentView;
    if (!view)
        return;
    const QSize clip = G::clipSize(view->viewSize());
    _clipArea->setSize(QSizeF(clip));
    // The mask has the same SIDEBAR offset and size as the clip area, so the two cover the same
    // rectangle.
    _host->setMaskRect(QRectF(QPointF(G::SIDEBAR, 0), QSizeF(clip)));
    const QPoint at = G::hostPosition(clip);
    _host->setPos(at);
    // The view's fade-in hangs on this call: it starts when the layer answers with resized().
    _contentLayer->resize(at.x(), at.y(), clip.width(), clip.height(), true);
    if (G::scrolls(view->viewHeight())) {
        _scroller->activate();
    } else {
        // A view that has become short enough while scrolled would otherwise stay shifted with no
        // way to scroll it back.
        _scroller->deactivate();
        _scroller->setPosition(0);
    }
}

void CaseStudyViewHost::listenToResize(CaseStudyView *view)
{
    if (_listened.value(view))
        return;
    _listened.insert(view, true);
    QPointer<CaseStudyView> guard(view);
    // The connection outlasts the view's time on show, so a new size counts only while the view is
    // the current one.
    connect(view, &CaseStudyView::resized, this, [this, guard] {
        if (guard && guard == _currentView)
            fit();
    });
}
