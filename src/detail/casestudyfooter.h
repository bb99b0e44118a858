#pragma once

#include "platform/displayobject.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class AgeIcon;
class CaseStudyText;
class FilledRect;
class HBox;
class StudyIconButton;

// The footer of the case-study screen, at the bottom edge right of the sidebar: the
// footer bar (footer_bar_mc) with the design's age icons, its title and location in
// small type and the row of section buttons (nav_pane), and above the bar the design's
// disclaimer on a dark band.
//
// The bar holds exactly the sections shown for the design, in the order of the section
// table, closed up against its right edge; the small texts start right of the icons and
// are cut before the first button. One section button is the active one. The small
// texts and the disclaimer trade places with the screen's large title: fadeTitles(true)
// shows the small texts and hides the disclaimer, fadeTitles(false) the reverse (the
// disclaimer only when the design has one).
class CaseStudyFooter : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr int HEIGHT = 48;
    static constexpr int FADE_MS = 500;

    struct Design
    {
        QString title;
        QString location;
        QString designType;
        QString ageRange; // "~"-list of age codes
        QString disclaimer;
        QStringList sections; // keys of the section buttons to show
    };

    explicit CaseStudyFooter(QGraphicsItem *parent = nullptr);
    ~CaseStudyFooter() override;

    // Creates the section buttons (home and details shown) and lays out the bar.
    void setUp();
    void showDesign(const Design &design);
    void setActiveSection(const QString &key);
    void fadeTitles(bool in);

    bool hasDisclaimer() const { return _hasDisclaimer; }
    // Height of the disclaimer's band; 0 without a disclaimer.
    qreal disclaimerHeight() const;

    StudyIconButton *sectionButton(const QString &key) const { return _buttons.value(key); }
    // Keys of the buttons in the bar, left to right.
    QStringList barKeys() const;
    HBox *navPane() const { return _navPane; }
    HBox *iconsBox() const { return _iconsBox; }
    QList<AgeIcon *> ageIcons() const { return _ageIcons; }
    CaseStudyText *title() const { return _title; }
    CaseStudyText *location() const { return _location; }
    DisplayObject *disclaimer() const { return _disclaimer; }
    FilledRect *disclaimerBackground() const { return _disclaimerBackground; }
    CaseStudyText *disclaimerText() const { return _disclaimerText; }

signals:
    void sectionTapped(const QString &key);

private:
    void fillTitles(const QString &title, const QString &location);
    void fillAgeIcons(const QString &type, const QString &ages);
    void fillDisclaimer(const QString &text);
    void orderBar();
    void placeTitles();

    QHash<QString, StudyIconButton *> _buttons;
    bool _hasDisclaimer = false;
    DisplayObject *_disclaimer;
    FilledRect *_disclaimerBackground;
    CaseStudyText *_disclaimerText;
    DisplayObject *_bar;
    HBox *_navPane;
    HBox *_iconsBox;
    QList<AgeIcon *> _ageIcons;
    CaseStudyText *_title;
    CaseStudyText *_location;
};
