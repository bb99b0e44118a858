#include "shell/sidepanel.h"

#include "platform/accessibleitem.h"

#include "artwork/artwork.h"
#include "core/constants.h"
#include "core/navmanager.h"
#include "core/screenfactory.h"
#include "platform/settings.h"
#include "platform/stage.h"
#include "platform/statemachine.h"
#include "platform/systemservices.h"
#include "platform/tween.h"
#include "shell/logging.h"
#include "shell/pagehost.h"
#include "shell/sidebarnav.h"
#include "toolkit/displaytree.h"

#include <QBrush>
#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QUrl>

namespace {
constexpr qreal FOOTER_TOP = 700;
constexpr qreal MARGIN = 40;
const QColor MUTED(0x8F, 0xA8, 0xC2);
const QColor ACCENT(0xF2, 0xA9, 0x3B);

QPixmap blankPixmap(QSizeF size, qreal dpr)
{
    QPixmap pm((size * dpr).toSize());
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    return pm;
}

// The logo mark with the application's name beside it.
QPixmap renderLogo()
{
    const qreal dpr = Artwork::displayRatio();
    const QFont font = Artwork::font(20, QFont::ExtraBold);
    const QString name = QStringLiteral("Corvella");
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(name);
    QPixmap pm = blankPixmap(QSizeF(40 + 14 + textWidth + 2, 40), dpr);
    QPainter p(&pm);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                     QPainter::TextAntialiasing);
    p.drawPixmap(QPointF(0, 0),
                 Artwork::pixmap(QStringLiteral("shell/logo.svg"), QSize(40, 40), dpr));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(54, 0, textWidth + 2, 26), Qt::AlignLeft | Qt::AlignVCenter, name);
    return pm;
}

// The maker's address as a link: host name and an outward arrow, with a generous
// touch area around it.
QPixmap renderLink(const QString &text)
{
    const qreal dpr = Artwork::displayRatio();
    const QFont font = Artwork::font(14, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const qreal textWidth = metrics.horizontalAdvance(text);
    const qreal padding = 10;
    const QSizeF size(padding + textWidth + 8 + 10 + padding, 44);
    QPixmap pm = blankPixmap(size, dpr);
    QPainter p(&pm);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(ACCENT);
    p.drawText(QRectF(padding, 0, textWidth + 1, size.height()), Qt::AlignLeft | Qt::AlignVCenter,
               text);
    QPen pen(ACCENT, 1.75, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    const QPointF corner(padding + textWidth + 8 + 10, size.height() / 2 - 5);
    p.drawLine(corner + QPointF(-9, 9), corner);
    p.drawPolyline(QPolygonF({corner + QPointF(-6, 0), corner, corner + QPointF(0, 6)}));
    return pm;
}

QString linkLabel(const QString &address)
{
    QString host = QUrl(address).host();
    if (host.startsWith(QLatin1String("www.")))
        host = host.mid(4);
    return host.isEmpty() ? address : host;
}
// A screen-sized piece of drawer artwork that is rendered when it is first drawn or hit
// (or asked for by prepare()), not when the drawer is built: at start-up the drawer is
// closed and its blocker hidden, so neither is on screen. Its bounds are known at once.
class DeferredArtworkItem : public QGraphicsPixmapItem
{
public:
    DeferredArtworkItem(const QString &name, QSize size, QGraphicsItem *parent)
        : QGraphicsPixmapItem(parent), _name(name), _size(size)
    {
        setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
        setFlag(ItemUsesExtendedStyleOption, true);
    }

    void prepare()
    {
        if (_made)
            return;
        _made = true;
        prepareGeometryChange();
        setPixmap(Artwork::pixmap(_name, _size));
    }

    QRectF boundingRect() const override
    {
        return _made ? QGraphicsPixmapItem::boundingRect() : QRectF(offset(), QSizeF(_size));
    }
    QPainterPath shape() const override
    {
        const_cast<DeferredArtworkItem *>(this)->prepare();
        return QGraphicsPixmapItem::shape();
    }
    bool contains(const QPointF &point) const override
    {
        const_cast<DeferredArtworkItem *>(this)->prepare();
        return QGraphicsPixmapItem::contains(point);
    }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override
    {
        // The closed drawer's edge lies in the view's exposed margin without showing.
        if (!_made && !option->exposedRect.intersects(boundingRect()))
            return;
        prepare();
        QGraphicsPixmapItem::paint(painter, option, widget);
    }

private:
    QString _name;
    QSize _size;
    bool _made = false;
};

} // namespace

SidePanel::SidePanel(QGraphicsItem *parent) : DisplayObject(parent)
{
    connect(NavManager::STATE_MACHINE(), &StateMachine::transitionComplete, this,
            &SidePanel::handleNavStateChange);

    _machine = new StateMachine(this);
    _machine->addState(
        OPEN, [this] { onPanelOpening(SLIDE_MS); }, {CLOSED}, [this] { onPanelClosing(); });
    _machine->addState(CLOSED, {}, {OPEN}, [this] { onPanelOpening(SLIDE_MS); });
    _machine->setInitialState(CLOSED);

    const int screenWidth = Constants::SCREEN_WIDTH_FULL;
    _blocker = new DisplayObject(this);
    _blocker->setZValue(0);
    _blocker->setPos(-screenWidth, 0);
    _blocker->setOpacity(0);
    _blocker->setVisible(false);
    _stage_blocker_btn =
        new DeferredArtworkItem(QStringLiteral("shell/blocker.svg"),
                                QSize(screenWidth, Constants::SCREEN_HEIGHT), _blocker);
    // While the drawer is open, assistive technology reaches only the drawer and the side
    // bar, not the screen under its shade.
    AccessibleItem::describe(_blocker, QAccessible::NoRole)->setBlocker(true);

    _panel = new DisplayObject(this);
    _panel->setZValue(1);
    _panel->setPos(CLOSED_POSITION, 0);

    _background_mc = new DeferredArtworkItem(QStringLiteral("shell/drawer_background.svg"),
                                             QSize(PAGE_WIDTH, Constants::DESIGN_HEIGHT), _panel);
    _background_mc->setZValue(0);

    _sidebar = new SideBarNav(_panel);
    _sidebar->setPos(PAGE_WIDTH, 0);
    _sidebar->setZValue(3);
    _sidebar->setSidePanel(this);

    // The blocker, the drawer background, the logo and the link are plain artwork; the
    // panel routes their pointer input itself.
    setFiltersChildEvents(true);
}

SidePanel::~SidePanel()
{
    stopFollowing();
    // The page on show belongs to the panel; the other one is ours to delete.
    for (DisplayObject *page : {_infoPanel, _contactPanel}) {
        if (page && page->parentItem() != _panel)
            delete page;
    }
}

void SidePanel::prepareDrawer()
{
    if (_drawerMade)
        return;
    _drawerMade = true;
    buildFooter();
    _infoPanel = ScreenFactory::create(ScreenFactory::Kind::InfoPage);
    if (!_infoPanel)
        _infoPanel = new PageHost(tr("Information"));
    _contactPanel = ScreenFactory::create(ScreenFactory::Kind::ContactPage);
    if (!_contactPanel)
        _contactPanel = new PageHost(tr("Contact"));
}

DisplayObject *SidePanel::infoPage()
{
    prepareDrawer();
    return _infoPanel;
}

DisplayObject *SidePanel::contactPage()
{
    prepareDrawer();
    return _contactPanel;
}

void SidePanel::buildFooter()
{
    _debug_logo = new QGraphicsPixmapItem(renderLogo(), _panel);
    _debug_logo->setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
    _debug_logo->setPos(MARGIN, FOOTER_TOP + 8);
    _debug_logo->setZValue(2);

    _debug_info_txt =
        new QGraphicsSimpleTextItem(tr("Version: ") + Settings::current().version, _panel);
    _debug_info_txt->setFont(Artwork::font(12, QFont::Medium));
    _debug_info_txt->setBrush(MUTED);
    _debug_info_txt->setPos(MARGIN + 54, FOOTER_TOP + 34);
    _debug_info_txt->setZValue(2);

    _link_btn =
        new QGraphicsPixmapItem(renderLink(linkLabel(Settings::current().makerUrl)), _panel);
    _link_btn->setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
    _link_btn->setCursor(Qt::PointingHandCursor);
    const QRectF link = _link_btn->boundingRect();
    _link_btn->setPos(PAGE_WIDTH - MARGIN + 10 - link.width(), FOOTER_TOP + 6);
    _link_btn->setZValue(2);
}

void SidePanel::openPanel()
{
    _machine->changeState(OPEN);
}

void SidePanel::closePanel()
{
    _machine->changeState(CLOSED);
}

QString SidePanel::state() const
{
    return _machine->state();
}

QString SidePanel::versionText()
{
    prepareDrawer();
    return _debug_info_txt->text();
}

QGraphicsItem *SidePanel::backgroundItem() const
{
    return _background_mc;
}

QGraphicsItem *SidePanel::logoItem()
{
    prepareDrawer();
    return _debug_logo;
}

QGraphicsItem *SidePanel::linkItem()
{
    prepareDrawer();
    return _link_btn;
}

QGraphicsItem *SidePanel::blockerItem() const
{
    return _stage_blocker_btn;
}

void SidePanel::onPanelOpening(int ms)
{
    prepareDrawer();
    // The drawer's artwork is there before it slides into view.
    static_cast<DeferredArtworkItem *>(_stage_blocker_btn)->prepare();
    static_cast<DeferredArtworkItem *>(_background_mc)->prepare();
    Tween::to(_blocker, "x", 0.0, ms);
    Tween::fadeIn(_blocker, ms);
    Tween::to(_panel, "x", qreal(OPEN_POSITION), ms);
}

void SidePanel::onPanelClosing()
{
    stopFollowing();
    _blockerPressed = false;
    Tween::to(_panel, "x", qreal(CLOSED_POSITION), SLIDE_MS);
    QPointer<DisplayObject> blocker(_blocker);
    Tween::fadeOut(_blocker, SLIDE_MS, [blocker] {
        if (!blocker)
            return;
        Tween::kill(blocker, "x");
        blocker->setX(-Constants::SCREEN_WIDTH_FULL);
    });
}

void SidePanel::handleNavStateChange(const QString &, const QString &to)
{
    if (to == Constants::PANEL_INFO || to == Constants::PANEL_CONTACT)
        prepareDrawer();
    if (to == Constants::PANEL_INFO)
        showPage(_infoPanel);
    else if (to == Constants::PANEL_CONTACT)
        showPage(_contactPanel);
}

void SidePanel::showPage(DisplayObject *page)
{
    if (!page || page == _currentPanel)
        return;
    if (_currentPanel)
        DisplayTree::detach(_currentPanel);
    page->setParentItem(_panel);
    page->setPos(0, 0);
    page->setZValue(1);
    _currentPanel = page;
}

void SidePanel::showBuildDate()
{
    prepareDrawer();
    const Settings &settings = Settings::current();
    _debug_info_txt->setText(settings.version + QLatin1Char(' ') + settings.buildDate);
}

void SidePanel::openMakerSite()
{
    const QString address = Settings::current().makerUrl;
    if (!SystemServices::instance()->openUrl(address))
        qCWarning(lcShell) << "maker's address cannot be opened:" << address;
}

bool SidePanel::sceneEventFilter(QGraphicsItem *watched, QEvent *event)
{
    if (watched == _background_mc)
        return handleDragEvent(event);

    // Only the press and the release are looked at below; every other event (a grab,
    // a hover, a double click) is not a mouse event and is never read as one.
    const QEvent::Type type = event->type();
    const bool press = type == QEvent::GraphicsSceneMousePress;
    const bool release = type == QEvent::GraphicsSceneMouseRelease;
    auto *mouse = press || release ? static_cast<QGraphicsSceneMouseEvent *>(event) : nullptr;

    if (watched == _stage_blocker_btn) {
        // The blocker answers only while the drawer is open, not while it fades away.
        if (press) {
            _blockerPressed = state() == OPEN && mouse->button() == Qt::LeftButton;
            event->setAccepted(_blockerPressed);
            return _blockerPressed;
        }
        if (release && _blockerPressed) {
            _blockerPressed = false;
            if (state() == OPEN && watched->contains(mouse->pos()))
                _sidebar->handleBackButtonClick();
            return true;
        }
        return false;
    }

    if (watched == _debug_logo) {
        if (type == QEvent::GraphicsSceneMouseDoubleClick) {
            showBuildDate();
            return true;
        }
        // Taking the press lets the second tap arrive as a double tap.
        return press || release;
    }

    if (watched == _link_btn) {
        if (press) {
            _linkPressed = mouse->button() == Qt::LeftButton;
            return _linkPressed;
        }
        if (release && _linkPressed) {
            _linkPressed = false;
            if (watched->contains(mouse->pos()))
                openMakerSite();
            return true;
        }
        return false;
    }
    return false;
}

bool SidePanel::handleDragEvent(QEvent *event)
{
    // Each case reads the event as a mouse event only once its type says it is one.
    const auto mouse = [event] { return static_cast<QGraphicsSceneMouseEvent *>(event); };
    switch (event->type()) {
    case QEvent::GraphicsSceneMousePress:
        if (state() != OPEN || mouse()->button() != Qt::LeftButton) {
            event->ignore();
            return true;
        }
        beginDrag(mouse()->scenePos().x());
        return true;
    case QEvent::GraphicsSceneMouseMove:
        if (!_dragging)
            return false;
        _pointerX = mouse()->scenePos().x();
        if (!Stage::instance())
            followPointer();
        return true;
    case QEvent::GraphicsSceneMouseRelease:
        if (!_dragging)
            return false;
        endDrag(mouse()->scenePos().x());
        return true;
    case QEvent::UngrabMouse:
        // The pointer was taken away mid-drag (another grab): settle the drawer open.
        if (_dragging) {
            stopFollowing();
            if (state() == OPEN)
                onPanelOpening(SPRING_BACK_MS);
        }
        return false;
    default:
        return false;
    }
}

void SidePanel::beginDrag(qreal screenX)
{
    static_cast<DeferredArtworkItem *>(_background_mc)->prepare();
    _dragging = true;
    _dragStartX = screenX;
    _pointerX = screenX;
    if (Stage *stage = Stage::instance())
        _frameConnection = connect(stage, &Stage::frame, this, &SidePanel::followPointer);
}

void SidePanel::followPointer()
{
    if (!_dragging)
        return;
    const qreal distance = _dragStartX - _pointerX;
    if (distance <= 0)
        return;
    // The drag has the drawer now; an opening slide still under way would fight it.
    Tween::kill(_panel, "x");
    _panel->setX(std::max(-distance, qreal(CLOSED_POSITION)));
}

void SidePanel::endDrag(qreal screenX)
{
    // Judge the drag by where the finger was lifted, not by the last frame's sample.
    _pointerX = screenX;
    followPointer();
    stopFollowing();

    if (_panel->x() < -DRAG_CLOSE_DISTANCE) {
        _sidebar->handleBackButtonClick();
        // Normally the back action has closed the drawer; if there was nowhere to go
        // back to, do not leave it hanging half-dragged.
        if (state() == OPEN)
            onPanelOpening(SPRING_BACK_MS);
    } else {
        onPanelOpening(SPRING_BACK_MS);
    }
}

void SidePanel::stopFollowing()
{
    _dragging = false;
    if (_frameConnection)
        disconnect(_frameConnection);
    _frameConnection = {};
}
