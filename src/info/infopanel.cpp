/*
 * Builds the info page and connects its three parts: sections, text and controls. Rows from
 * reload() become links in buildSections(), and showSection() puts the chosen link's HTML into the
 * text item, after which applyScrollRule() switches the scroller on or off. Updater events refresh
 * the update button and may reload the sections. The switches write to the persistent store and to
 * DataStore, whose change events return through event() to onDataChanged(). As in any reload, only
 * the answer whose number still equals _query may build.
 */
#include "info/infopanel.h"

#include "content/database.h"
#include "content/htmlentities.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "core/datastoreevent.h"
#include "core/navmanager.h"
#include "core/updateservice.h"
#include "info/infobutton.h"
#include "info/infocopytext.h"
#include "info/infopanellink.h"
#include "info/infostyle.h"
#include "info/infoswitchrow.h"
#include "info/logging.h"
#include "info/pagetitle.h"
#include "platform/securestore.h"
#include "platform/statemachine.h"
#include "platform/systemservices.h"
#include "platform/tween.h"
#include "toolkit/filledrect.h"
#include "toolkit/iphonescroll.h"
#include "toolkit/toggleswitch.h"
#include "toolkit/vbox.h"
#include "update/updatemanager.h"
#include "update/updaterevent.h"

#include <QVariantMap>

namespace {
// Buttons, rule and switch rows share the width of the topic column, from the page margin to
// LIST_RIGHT.
constexpr qreal COLUMN_WIDTH = InfoPanel::LIST_RIGHT - InfoStyle::MARGIN;
constexpr qreal UPDATE_TOP = 452;
constexpr qreal SCAN_TOP = 502;
constexpr qreal RULE_TOP = 558;
constexpr qreal OFFLINE_TOP = 574;
constexpr qreal PRICING_TOP = 626;
constexpr int FADE_MS = 250;

// Keeps a switch's state in the encrypted store. Without a store it only logs: the callers set the
// shared value all the same, so the switch still works until the application ends.
void persistFlag(const QString &key, bool value)
{
    if (SecureStore *store = SecureStore::instance())
        store->setBoolean(key, value);
    else
        qCWarning(lcInfo) << "no encrypted store: the switch" << key << "is not kept";
}
} // namespace

InfoPanel::InfoPanel(QGraphicsItem *parent) : DisplayObject(parent)
{
    _title = new PageTitle(tr("Information"), this);
    _title->setPos(InfoStyle::MARGIN, InfoStyle::TITLE_TOP);

    // Topics stand in a column whose right edge faces the text.
    _section_list_vbox = new VBox(this);
    _section_list_vbox->setGap(LIST_GAP);
    _section_list_vbox->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // The box reaches past LIST_RIGHT by the gap and width of a link's mark, leaving room for the
    // mark between the topics and the text.
    _section_list_vbox->setWidth(LIST_RIGHT - InfoStyle::MARGIN + InfoPanelLink::MARK_GAP +
                                 InfoPanelLink::MARK_WIDTH);
    _section_list_vbox->setPos(InfoStyle::MARGIN, LIST_TOP);

    // The scrolled layer clips to its viewport; the canvas, hidden, is the scroller's
    // measure of it.
    _scrollLayer = new DisplayObject(this);
    _scrollLayer->setPos(TEXT_X, TEXT_Y);
    auto *clip = new FilledRect(QSizeF(TEXT_WIDTH, VIEWPORT_HEIGHT), Qt::transparent, _scrollLayer);
    // The clip stays where it is while the scroller moves _textHolder inside it, so text outside
    // the 400 by 570 area is cut off.
    clip->setFlag(ItemClipsChildrenToShape, true);
    clip->setAcceptedMouseButtons(Qt::NoButton);
    _canvas = new FilledRect(QSizeF(TEXT_WIDTH, VIEWPORT_HEIGHT), Qt::white, _scrollLayer);
    _canvas->setVisible(false);
    _textHolder = new DisplayObject(clip);
    _content_txt = new InfoCopyText(TEXT_WIDTH, _textHolder);
    connect(_content_txt, &InfoCopyText::linkTapped, this, &InfoPanel::openLink);

    _scroller = new IPhoneScroll(this);
    _scroller->setOffsetY(0);
    _scroller->setTarget(_textHolder, _canvas);
    _scroller->setDir(IPhoneScroll::VERT);
    // Nothing to scroll until a section is shown.
    _scroller->deactivate();

    _update_btn = new InfoButton(QStringLiteral("info/update.svg"), tr("Check for updates"),
                                 COLUMN_WIDTH, this);
    _update_btn->setPos(InfoStyle::MARGIN, UPDATE_TOP);
    connect(_update_btn, &InfoButton::clicked, this, &InfoPanel::onUpdateTapped);
    _scan_btn =
        new InfoButton(QStringLiteral("info/scan.svg"), tr("Scan a picture"), COLUMN_WIDTH, this);
    _scan_btn->setPos(InfoStyle::MARGIN, SCAN_TOP);
    connect(_scan_btn, &InfoButton::clicked, this, &InfoPanel::onScanTapped);

    _rule = new FilledRect(QSizeF(COLUMN_WIDTH, 1), InfoStyle::RULE, this);
    _rule->setAcceptedMouseButtons(Qt::NoButton);
    _rule->setPos(InfoStyle::MARGIN, RULE_TOP);

    _offlineRow =
        new InfoSwitchRow(tr("Offline mode"), tr("Ask before downloading"), COLUMN_WIDTH, this);
    _offlineRow->setPos(InfoStyle::MARGIN, OFFLINE_TOP);
    // The starting state is the shared value; the persisted flag is not read here.
    _offlineRow->toggle()->setSelected(DataStore::getBool(OFFLINE_MODE));
    connect(_offlineRow->toggle(), &ToggleSwitch::changed, this, &InfoPanel::onOfflineChanged);

    _pricingRow =
        new InfoSwitchRow(tr("Show prices"), tr("Approximate prices"), COLUMN_WIDTH, this);
    _pricingRow->setPos(InfoStyle::MARGIN, PRICING_TOP);
    _pricingRow->toggle()->setSelected(DataStore::getBool(PRICING_TURNED_ON));
    connect(_pricingRow->toggle(), &ToggleSwitch::changed, this, &InfoPanel::onPricingChanged);
    // Sets the first state without a fade, as there is no earlier state to fade from.
    showPricingSwitch(DataStore::getBool(PRICING_ENABLED), false);

    // Changes of these three values arrive as DataStoreEvent in event().
    DataStore::addDataListener(this, PRICING_ENABLED);
    DataStore::addDataListener(this, PRICING_TURNED_ON);
    // The updater seeds the flag at its first start; the switch shows what it acts on.
    DataStore::addDataListener(this, OFFLINE_MODE);

    // The button is refreshed on every type of updater event, but through the event queue, while
    // handleUpdateEvents() runs at once.
    connect(UpdaterEvent::target(), &UpdaterEvent::raised, this, [this](const QString &type) {
        // The updater changes its state around its events: look once it has.
        QMetaObject::invokeMethod(this, &InfoPanel::refreshUpdateButton, Qt::QueuedConnection);
        handleUpdateEvents(type);
    });

    connect(this, &DisplayObject::addedToStage, this, &InfoPanel::onAddedToStage);
}

InfoPanel::~InfoPanel()
{
    // A fade may still be running on the row, so it is stopped before the row is destroyed with
    // the page.
    Tween::kill(_pricingRow);
}

QRectF InfoPanel::boundingRect() const
{
    return QRectF(0, 0, InfoStyle::PAGE_WIDTH, InfoStyle::PAGE_HEIGHT);
}

void InfoPanel::onAddedToStage()
{
    // Stands before the guard because the update state may have changed since the page was last
    // shown, while the sections load only once from here.
    refreshUpdateButton();
    if (_initialized)
        return;
    _initialized = true;
    reload();
}

void InfoPanel::handleUpdateEvents(const QString &type)
{
    // Subscribed from the first showing on, shown or not.
    if (_initialized && type == UpdaterEvent::DATABASE_UPDATE) {
        // The pictures may have been replaced with the database.
        _content_txt->clearPictures();
        // Comes after the pictures are dropped: a picture replaced under an unchanged path would
        // otherwise be taken from the copies kept by the text.
        reload();
    }
}

void InfoPanel::reload()
{
    // Only the newest answer builds: two updates in a row build once, from the newer rows.
    const quint64 query = ++_query;
    Database::executeSQL(
        INFO_QUERY,
        [this, query](const SQLResult &result) {
            if (query == _query)
                buildSections(result.rows());
        },
        [](const SQLError &error) {
            qCWarning(lcInfo).noquote() << "info query failed:" << error.toString();
        },
        {}, this);
}

void InfoPanel::buildSections(const QVariantList &rows)
{
    // Deleting a link also ends its clicked connection, and with it the use of the pointer
    // captured below.
    for (QGraphicsItem *link : _section_list_vbox->removeAllChildren())
        delete link;

    InfoPanelLink *first = nullptr;
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        // Entities are decoded here, before the text item sanitises the HTML in setContents(), so
        // markup that was written as entities passes the sanitiser too. In the opposite order it
        // would appear only after the check.
        auto *link =
            new InfoPanelLink(row.value(QStringLiteral("topic")).toString(),
                              HtmlEntities::decode(row.value(QStringLiteral("copy")).toString()));
        connect(link, &InfoPanelLink::clicked, this, [this, link] { showSection(link); });
        _section_list_vbox->addChild(link);
        if (!first)
            first = link;
    }
    _section_list_vbox->layout();
    _loaded = true;

    if (first) {
        showSection(first);
    } else {
        // With no rows the text is emptied; its height is then 0 and the rule below switches the
        // scroller off.
        _content_txt->setContents(QString());
        applyScrollRule();
    }
    // Comes last, so that listeners find the links, the text and the scroller already in their new
    // state.
    emit sectionsBuilt(int(rows.size()));
}

void InfoPanel::showSection(InfoPanelLink *link)
{
    if (!link)
        return;
    link->select();
    // The text must be set before the scroll rule runs, as the rule reads the height and HTML of
    // what is now shown.
    _content_txt->setContents(link->contents());
    applyScrollRule();
}

void InfoPanel::applyScrollRule()
{
    // Back to the top of the new text.
    _scroller->setTarget(_textHolder, _canvas);
    _scroller->setDir(IPhoneScroll::VERT);
    // Pictures may still change the height, so text with one always scrolls.
    const bool fits = _content_txt->textHeight() < VIEWPORT_HEIGHT;
    // Looks at the sanitised HTML, so a picture the sanitiser removed does not count.
    const bool hasPicture = _content_txt->contents().contains(QLatin1String("<img"));
    // A text 300 high without a picture stays still in the 570 viewport; with a picture it
    // scrolls. A text of exactly 570 scrolls as well, since fitting means strictly less.
    if (fits && !hasPicture)
        _scroller->deactivate();
    else
        _scroller->activate();
}

bool InfoPanel::isScrollable() const
{
    return _scroller->isActive();
}

QList<InfoPanelLink *> InfoPanel::links() const
{
    QList<InfoPanelLink *> list;
    for (QGraphicsItem *child : _section_list_vbox->children()) {
        // Children that are not links are passed over: the cast gives null for them.
        if (auto *link = qobject_cast<InfoPanelLink *>(child->toGraphicsObject()))
            list.append(link);
    }
    return list;
}

ToggleSwitch *InfoPanel::offlineToggle() const
{
    return _offlineRow->toggle();
}

ToggleSwitch *InfoPanel::pricingToggle() const
{
    return _pricingRow->toggle();
}

void InfoPanel::onUpdateTapped()
{
    // Only an UpdateManager can tell whether a download is running. With any other service the
    // cast gives null and the check goes ahead.
    UpdateService *service = UpdateService::instance();
    // A content download under way is not interrupted by a new check.
    if (auto *manager = qobject_cast<UpdateManager *>(service); manager && manager->updating())
        return;
    service->checkForUpdate(true);
}

void InfoPanel::refreshUpdateButton()
{
    auto *manager = qobject_cast<UpdateManager *>(UpdateService::instance());
    // The button is switched off only while a manager reports an update under way; without a
    // manager it stays usable.
    _update_btn->setUsable(!(manager && manager->updating()));
}

void InfoPanel::onScanTapped()
{
    NavManager::STATE_MACHINE()->changeState(Constants::PANEL_SCAN);
}

void InfoPanel::onOfflineChanged()
{
    const bool on = offlineToggle()->selected();
    persistFlag(OFFLINE_MODE, on);
    // This set comes back through onDataChanged(), where the switch already has the value and
    // nothing more happens.
    DataStore::set(OFFLINE_MODE, on);
}

void InfoPanel::onPricingChanged()
{
    const bool on = pricingToggle()->selected();
    // The flag has two names: it is persisted as pricing_on but shared as is_pricing_turned_on.
    // The offline flag uses one name for both.
    persistFlag(PERSISTED_PRICING_ON, on);
    DataStore::set(PRICING_TURNED_ON, on);
}

// Takes the data store's events and leaves all others to the base class, which must still receive
// them.
bool InfoPanel::event(QEvent *event)
{
    if (DataStoreEvent::is(event)) {
        onDataChanged(static_cast<DataStoreEvent *>(event)->variable());
        return true;
    }
    return DisplayObject::event(event);
}

void InfoPanel::onDataChanged(const QString &variable)
{
    // Writing selected moves the knob without a change, so a switch's own set comes
    // back here and stops.
    if (variable == PRICING_ENABLED) {
        showPricingSwitch(DataStore::getBool(PRICING_ENABLED), true);
    } else if (variable == PRICING_TURNED_ON) {
        const bool on = DataStore::getBool(PRICING_TURNED_ON);
        if (pricingToggle()->selected() != on)
            pricingToggle()->setSelected(on);
    } else if (variable == OFFLINE_MODE) {
        const bool on = DataStore::getBool(OFFLINE_MODE);
        if (offlineToggle()->selected() != on)
            offlineToggle()->setSelected(on);
    }
}

void InfoPanel::showPricingSwitch(bool shown, bool animated)
{
    if (!animated) {
        // A fade still running would go on changing the opacity set below.
        Tween::kill(_pricingRow);
        // Both properties are set: a row that had faded out may be left at opacity 0, and making
        // it visible alone would not bring it back.
        _pricingRow->setOpacity(shown ? 1 : 0);
        _pricingRow->setVisible(shown);
        return;
    }
    if (shown)
        Tween::fadeIn(_pricingRow, FADE_MS);
    else
        Tween::fadeOut(_pricingRow, FADE_MS);
}

void InfoPanel::openLink(const QString &href)
{
    // A refused address is only logged; the page stays as it is.
    if (!SystemServices::instance()->openUrl(href))
        qCWarning(lcInfo).noquote() << "link not opened:" << href;
}
