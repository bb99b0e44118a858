#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class CaseStudyContentHost;
class CaseStudyView;
class FilledRect;
class GlassFroster;
class IPhoneScroll;
class QGraphicsItem;

// Shows the case-study views, one at a time, in the screen's frosted content region.
//
// show() fades out what is on show (or the view itself), then puts the view into the
// content host: the host clips it to its size capped at 720 by 640 and is centred in the
// content region, the frosted content layer animates to the same rectangle, and the view
// scrolls vertically when it is higher than 645. The view is activated then, and fades in
// once the frost has arrived. Whenever the view announces a new size, the clip, the
// host's position, the frost and the scrolling follow. While the content scrolls, the
// view's children take no touches.
//
// Only the view asked for last is put on show: clear() or another show() while a fade
// runs wins, and after a clear() the frost is spread over the whole screen again. The
// views stay owned by their screen; the host only holds the current one.
class CaseStudyViewHost : public QObject
{
    Q_OBJECT
public:
    static constexpr int VIEW_FADE_MS = 250;

    // The content host and its clip area become children of screen.
    CaseStudyViewHost(GlassFroster *contentLayer, QGraphicsItem *screen, QObject *parent = nullptr);

    void show(CaseStudyView *view);
    // Takes the current view off show and fades the frost out over fadeMs.
    void clear(int fadeMs);
    // Takes view off show if it is the current view (it is being replaced).
    void remove(CaseStudyView *view);

    // The frost for a design change: hidden at once, then spread over the whole screen.
    void hideFrost();
    void frostWholeScreen();

    CaseStudyView *currentView() const { return _currentView; }
    CaseStudyContentHost *contentHost() const { return _host; }
    FilledRect *clipArea() const { return _clipArea; }
    IPhoneScroll *scroller() const { return _scroller; }
    GlassFroster *contentLayer() const { return _contentLayer; }

private:
    void putOnShow(CaseStudyView *view);
    void takeOffShow();
    // Clip, mask, host position, frost and scrolling from the current view's size.
    void fit();
    void listenToResize(CaseStudyView *view);

    GlassFroster *_contentLayer;
    CaseStudyContentHost *_host;
    FilledRect *_clipArea;
    IPhoneScroll *_scroller;
    QPointer<CaseStudyView> _currentView;
    QPointer<CaseStudyView> _wanted;
    bool _showing = false;
    QHash<CaseStudyView *, bool> _listened;
};
