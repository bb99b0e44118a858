#pragma once

#include "platform/displayobject.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

class SidebarButton;
class SidePanel;
class UpdateProgressMark;

// The navigation strip at the left edge of the screen (inside the side panel, at its
// right-hand edge). Its buttons change the global navigation state; it marks the
// current section, keeps the short back history ([list screen] or [list screen,
// case study]), writes "caseStudiesGroup" for the case-study screen's paging and sets
// NavManager::BACK_ACTIVE for the back action. The catalogue button hands the online
// catalogue address to the system browser and changes no state.
class SideBarNav : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr int WIDTH = 55;

    explicit SideBarNav(QGraphicsItem *parent = nullptr);

    // Buttons by their instance names: "home_btn", "explore_btn", "search_btn",
    // "videos_btn", "catalog_btn", "info_btn", "contact_btn", "back_btn".
    SidebarButton *button(const QString &name) const { return _buttons.value(name); }
    QStringList buttonNames() const { return _order; }

    SidebarButton *activeButton() const { return _activeButton; }
    SidebarButton *activeSectionButton() const { return _activeSectionButton; }
    QStringList history() const { return _history; }

    // The mark of a download that goes on while the update dialog is hidden.
    UpdateProgressMark *updateMark() const { return _updateMark; }

    SidePanel *sidePanel() const { return _sidePanel; }
    void setSidePanel(SidePanel *panel) { _sidePanel = panel; }

    // The back action: also run by the side panel when it is dismissed.
    void handleBackButtonClick();

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    // The catalogue button was tapped; the address goes to the browser right after (the
    // catalogue tracking point hooks in here).
    void catalogueRequested();
    // The catalogue address has been handed to the browser.
    void catalogueOpened();

private:
    SidebarButton *addButton(const QString &name, const QString &icon, const QString &label,
                             qreal y);
    void handleNavStateChange(const QString &from, const QString &to);
    void handleButtonClick(const QString &name);
    void openCatalogue();

    QHash<QString, SidebarButton *> _buttons;
    QStringList _order;
    SidebarButton *_activeButton = nullptr;
    SidebarButton *_activeSectionButton = nullptr;
    QStringList _history;
    QPointer<SidePanel> _sidePanel;
    UpdateProgressMark *_updateMark = nullptr;
};
