#pragma once

#include "platform/displayobject.h"

#include <QMetaObject>
#include <QPointer>

class QGraphicsPixmapItem;
class QGraphicsSimpleTextItem;
class SideBarNav;
class StateMachine;

// The drawer that slides out from the left over the current screen. Its sliding part
// (panel(), 740 wide) carries the drawer page on the left and the sidebar at its right
// edge; closed it sits at x = -685 so that only the sidebar shows. Its own machine has
// the states "open" and "closed"; openPanel() and closePanel() are harmless when the
// drawer is already there. While open, a screen-wide blocker behind it turns a tap
// beside the drawer into the sidebar's back action, and dragging the drawer background
// to the left pushes it shut (more than 50 pixels closes through the back action, less
// springs back). The page inside follows the navigation: the info page for
// "panel_info", the contact page for "panel_contact"; other states leave it in place.
class SidePanel : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr int CLOSED_POSITION = -685;
    static constexpr int OPEN_POSITION = 0;
    static constexpr int PANEL_WIDTH = 740;
    static constexpr int PAGE_WIDTH = 685;
    static constexpr int DRAG_CLOSE_DISTANCE = 50;
    static constexpr int SLIDE_MS = 500;
    static constexpr int SPRING_BACK_MS = 250;

    static inline const QString OPEN = QStringLiteral("open");
    static inline const QString CLOSED = QStringLiteral("closed");

    explicit SidePanel(QGraphicsItem *parent = nullptr);
    ~SidePanel() override;

    void openPanel();
    void closePanel();
    QString state() const;

    SideBarNav *sideBarNav() const { return _sidebar; }
    DisplayObject *panel() const { return _panel; }
    DisplayObject *blocker() const { return _blocker; }
    DisplayObject *currentPage() const { return _currentPanel; }
    // The drawer's pages and its footer (the maker's logo, the version, the link) are
    // made when the drawer first needs them: when it opens or shows a page, or when
    // prepareDrawer() is called once the application is running (the shell does so as
    // the start-up screen goes), so that none of it delays the first screen. The
    // accessors below make them too.
    void prepareDrawer();
    DisplayObject *infoPage();
    DisplayObject *contactPage();

    QString versionText();
    bool isDragging() const { return _dragging; }

    // Parts of the drawer artwork, for pointer routing.
    QGraphicsItem *backgroundItem() const;
    QGraphicsItem *logoItem();
    QGraphicsItem *linkItem();
    QGraphicsItem *blockerItem() const;

protected:
    bool sceneEventFilter(QGraphicsItem *watched, QEvent *event) override;

private:
    void buildFooter();
    void onPanelOpening(int ms);
    void onPanelClosing();
    void handleNavStateChange(const QString &from, const QString &to);
    void showPage(DisplayObject *page);
    void showBuildDate();
    void openMakerSite();

    bool handleDragEvent(QEvent *event);
    void beginDrag(qreal screenX);
    void followPointer();
    void endDrag(qreal screenX);
    void stopFollowing();

    StateMachine *_machine = nullptr;
    DisplayObject *_panel = nullptr;
    DisplayObject *_blocker = nullptr;
    QGraphicsPixmapItem *_stage_blocker_btn = nullptr;
    QGraphicsPixmapItem *_background_mc = nullptr;
    QGraphicsPixmapItem *_debug_logo = nullptr;
    QGraphicsSimpleTextItem *_debug_info_txt = nullptr;
    QGraphicsPixmapItem *_link_btn = nullptr;
    SideBarNav *_sidebar = nullptr;

    DisplayObject *_infoPanel = nullptr;
    DisplayObject *_contactPanel = nullptr;
    DisplayObject *_currentPanel = nullptr;
    bool _drawerMade = false;

    bool _dragging = false;
    qreal _dragStartX = 0;
    qreal _pointerX = 0;
    QMetaObject::Connection _frameConnection;

    bool _blockerPressed = false;
    bool _linkPressed = false;
};
