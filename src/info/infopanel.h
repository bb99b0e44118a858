#pragma once

#include "platform/displayobject.h"

#include <QList>
#include <QString>
#include <QVariantList>

class FilledRect;
class InfoButton;
class InfoCopyText;
class InfoPanelLink;
class InfoSwitchRow;
class IPhoneScroll;
class PageTitle;
class ToggleSwitch;
class VBox;

// The info page of the drawer: the sections of the "info" table listed by topic on the
// left (section_list_vbox), the selected section's text on the right (content_txt, in a
// 400-wide viewport moved by a kinetic scroller), and the user's controls that have no
// other home: check for updates now, go to the scan screen, the offline switch and, once
// a pricing card has been scanned, the pricing switch.
//
// The page is built at construction and loads its sections the first time it is shown;
// from then on it reloads them after every "database_update", shown or not, and shows the
// first one again. A failed query keeps what was shown. A section short enough for the
// viewport and without pictures does not scroll; any other does.
//
// The switches follow the shared data store both ways without loops: a tap persists the
// flag and sets the shared value; a change of the shared value (a pricing card scanned)
// moves the switch without raising its change. Links in the text open through
// SystemServices, which opens only http, https, mailto and tel addresses.
class InfoPanel : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr int LIST_RIGHT = 215;
    static constexpr int LIST_TOP = 110;
    static constexpr int LIST_GAP = 15;
    static constexpr int TEXT_X = 240;
    static constexpr int TEXT_Y = 110;
    static constexpr int TEXT_WIDTH = 400;
    // The viewport ends at the drawer's footer line.
    static constexpr int VIEWPORT_HEIGHT = 570;
    static inline const QString INFO_QUERY = QStringLiteral("SELECT * FROM info");

    static inline const QString PRICING_ENABLED = QStringLiteral("pricing_enabled");
    static inline const QString PRICING_TURNED_ON = QStringLiteral("is_pricing_turned_on");
    static inline const QString OFFLINE_MODE = QStringLiteral("offline_mode");
    static inline const QString PERSISTED_PRICING_ON = QStringLiteral("pricing_on");

    explicit InfoPanel(QGraphicsItem *parent = nullptr);
    ~InfoPanel() override;

    // Runs the info query again and rebuilds the list from its rows.
    void reload();
    void handleUpdateEvents(const QString &type);
    // Replaces every link with those of the rows and shows the first section.
    void buildSections(const QVariantList &rows);
    // What a tap on a link does: select it and show its section.
    void showSection(InfoPanelLink *link);

    bool isLoaded() const { return _loaded; }
    QList<InfoPanelLink *> links() const;
    InfoCopyText *contentText() const { return _content_txt; }
    IPhoneScroll *scroller() const { return _scroller; }
    bool isScrollable() const;
    VBox *sectionList() const { return _section_list_vbox; }

    InfoButton *updateButton() const { return _update_btn; }
    InfoButton *scanButton() const { return _scan_btn; }
    InfoSwitchRow *offlineRow() const { return _offlineRow; }
    InfoSwitchRow *pricingRow() const { return _pricingRow; }
    ToggleSwitch *offlineToggle() const;
    ToggleSwitch *pricingToggle() const;

    QRectF boundingRect() const override;

signals:
    // A build from the info query has finished, with that many sections.
    void sectionsBuilt(int count);

protected:
    bool event(QEvent *event) override;

private:
    void onAddedToStage();
    void onUpdateTapped();
    void onScanTapped();
    void onOfflineChanged();
    void onPricingChanged();
    void onDataChanged(const QString &variable);
    void showPricingSwitch(bool shown, bool animated);
    void refreshUpdateButton();
    void openLink(const QString &href);
    void applyScrollRule();

    PageTitle *_title = nullptr;
    VBox *_section_list_vbox = nullptr;
    DisplayObject *_scrollLayer = nullptr;
    DisplayObject *_textHolder = nullptr;
    InfoCopyText *_content_txt = nullptr;
    FilledRect *_canvas = nullptr;
    IPhoneScroll *_scroller = nullptr;
    InfoButton *_update_btn = nullptr;
    InfoButton *_scan_btn = nullptr;
    FilledRect *_rule = nullptr;
    InfoSwitchRow *_offlineRow = nullptr;
    InfoSwitchRow *_pricingRow = nullptr;

    bool _initialized = false;
    bool _loaded = false;
    quint64 _query = 0;
};
