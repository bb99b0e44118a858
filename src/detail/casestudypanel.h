#pragma once

#include "platform/displayobject.h"

#include <QHash>
#include <QString>
#include <QVariantList>

class CaseStudyBackdrop;
class CaseStudyFooter;
class CaseStudyNotice;
class CaseStudyTitleBox;
class CaseStudyView;
class CaseStudyViewHost;
class DataChangeRelay;
class PictureButton;
class StateMachine;

// The screen that presents one playground design: its photograph behind frosted glass,
// the title and location in a frosted box, a footer bar with the age icons, the title in
// small type and the section buttons, and previous/next buttons that page through the
// list the user came from (wrapping at both ends).
//
// The screen is created once and set up the first time it is shown. It follows every
// design that the current playground record announces, whichever screen asked for it,
// and always comes back to its home sub-state then. Its own sub-state machine switches
// between the home view (photograph and titles) and the content views, which the view
// host shows one at a time in a frosted, clipped and scrollable region. Paging covers
// the change of design with a snapshot of the screen that fades out once the next
// photograph is there (see CaseStudyBackdrop).
//
// A design that cannot be opened leaves the design on show as it was and puts a short
// notice over it (and lifts a paging snapshot), until a later design opens.
//
// The screen coordinates its parts; each part keeps its own items and rules.
class CaseStudyPanel : public DisplayObject
{
    Q_OBJECT
public:
    // The data-store key of the paging list that a caseStudiesGroup value names ("all",
    // "search", "scan", "videos"); empty for any other value.
    static QString groupListKey(const QString &group);

    static constexpr int TITLE_FADE_MS = 500;

    explicit CaseStudyPanel(QGraphicsItem *parent = nullptr);
    ~CaseStudyPanel() override;

    QRectF boundingRect() const override;

    bool isSetUp() const { return _setUp; }

    // Starts loading the background photograph of a content path.
    void setBackgroundImage(const QString &src);
    // Pages through the result group by step (-1 previous, +1 next).
    void page(int step);
    // Composes the share e-mail and hands it to the system.
    void share();

    // Sets the view of a content section (details, gallery, videos, components,
    // related); a section without a view keeps its button hidden. The screen owns the
    // views.
    void setView(const QString &key, CaseStudyView *view);

    // The view of a content section, or null.
    CaseStudyView *view(const QString &key) const { return _views.value(key); }

    QString subState() const;
    QVariantList resultGroup() const { return _resultGroup; }

    CaseStudyBackdrop *backdrop() const { return _backdrop; }
    CaseStudyTitleBox *titles() const { return _titles; }
    CaseStudyFooter *footer() const { return _footer; }
    CaseStudyViewHost *viewHost() const { return _viewHost; }
    CaseStudyNotice *notice() const { return _notice; }
    PictureButton *prev_btn() const { return _prevBtn; }
    PictureButton *next_btn() const { return _nextBtn; }
    PictureButton *orv_logo_mc() const { return _logo; }

signals:
    // The photograph of the shown design has been drawn and frosted (or, when it could
    // not be loaded, the dark background instead).
    void backgroundShown(const QString &designId);
    // A design change has been shown (titles, icons and buttons filled).
    void designShown(const QString &designId);
    // The share button was tapped; the e-mail is handed to the system right after.
    void shareRequested(const QString &designId);

private:
    void setUp();
    void showDesign();
    void chooseResultGroup();
    QStringList shownSections() const;
    void placeLogo();

    void registerSubStates();
    void enterHome();
    void enterSection(const QString &key);
    void onSectionTapped(const QString &key);
    void fadePagingButtons(bool in);
    // The large titles above the paging snapshot while it is on screen, else in their
    // place among the artwork.
    void raiseTitles(bool aboveSnapshot);

    void onBackgroundShown(const QString &designId);
    void onLoadFailed(const QString &designId, const QString &errorText);

    bool _setUp = false;
    DataChangeRelay *_recordListener = nullptr;
    StateMachine *_studyStates;
    QHash<QString, CaseStudyView *> _views;
    QVariantList _resultGroup;

    CaseStudyBackdrop *_backdrop;
    CaseStudyTitleBox *_titles;
    PictureButton *_prevBtn;
    PictureButton *_nextBtn;
    PictureButton *_logo;
    CaseStudyFooter *_footer;
    CaseStudyViewHost *_viewHost;
    CaseStudyNotice *_notice;
};
