#pragma once

#include "detail/casestudyview.h"
#include "platform/displayobject.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

class AgeIcon;
class CaseStudyBackground;
class CaseStudyContentHost;
class CaseStudySnapshot;
class CaseStudyText;
class DataChangeRelay;
class FilledRect;
class GlassFroster;
class HBox;
class IPhoneScroll;
class ImageLoader;
class PictureButton;
class StateMachine;
class StudyIconButton;

// The screen that presents one playground design: its photograph behind frosted glass,
// the title and location in a frosted box, a footer bar with the age icons, the title in
// small type and the section buttons, and previous/next buttons that page through the
// list the user came from (wrapping at both ends).
//
// The screen is created once and set up the first time it is shown. It follows every
// design that the current playground record announces, whichever screen asked for it,
// and always comes back to its home sub-state then. Its own sub-state machine switches
// between the home view (photograph and titles) and the content views, which it shows
// one at a time in a frosted, clipped and scrollable region that animates to the view's
// size. Paging draws the screen into a snapshot that covers the change and fades out
// once the next photograph is there.
//
// The photograph is blurred once for the three frosted layers, through the frost cache
// keyed by its address. A photograph that cannot be loaded leaves a dark background and
// still lifts the snapshot, so the previous design's picture never stays on screen.
class CaseStudyPanel : public DisplayObject
{
    Q_OBJECT
public:
    // Section keys, in the order of the footer bar.
    static inline const QString HOME = QStringLiteral("home");
    static inline const QString DETAILS = QStringLiteral("details");
    static inline const QString GALLERY = QStringLiteral("gallery");
    static inline const QString VIDEOS = QStringLiteral("videos");
    static inline const QString COMPONENTS = QStringLiteral("components");
    static inline const QString RELATED = QStringLiteral("related");
    static inline const QString SHARE = QStringLiteral("share");
    static QStringList sectionKeys();
    // The data-store key of the paging list that a caseStudiesGroup value names ("all",
    // "search", "scan", "videos"); empty for any other value.
    static QString groupListKey(const QString &group);

    static constexpr int TITLE_FADE_MS = 500;
    static constexpr int VIEW_FADE_MS = 250;
    static constexpr int SNAPSHOT_FADE_MS = 1000;
    static constexpr int FOOTER_HEIGHT = 48;
    // Background id of the frost when the photograph could not be loaded.
    static inline const QString NO_PICTURE_ID = QStringLiteral("case-study:no-picture");

    // Whether the three layers may share one blur of a photograph (for measurements).
    static void setFrostCacheEnabled(bool enabled);
    static bool isFrostCacheEnabled();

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

    // The view of a content section (details, gallery, videos, components, related),
    // or nullptr when this build has none; sections without a view keep their button
    // hidden. The screen owns the views.
    CaseStudyView *view(const QString &key) const { return _views.value(key); }
    void setView(const QString &key, CaseStudyView *view);

    QString subState() const;
    StateMachine *subStates() const { return _studyStates; }
    CaseStudyView *currentView() const { return _currentView; }
    QVariantList resultGroup() const { return _resultGroup; }
    QString shownDesignId() const { return _shownDesignId; }
    // The design whose photograph (or dark background, when it failed) is on screen.
    QString backgroundDesignId() const { return _backgroundDesignId; }
    bool hasDisclaimer() const { return _hasDisclaimer; }
    bool isSnapshotOnScreen() const { return _snapshotOnScreen; }
    bool backgroundTakesTaps() const { return _backgroundTaps; }

    StudyIconButton *sectionButton(const QString &key) const { return _buttons.value(key); }
    // Keys of the buttons in the bar, left to right.
    QStringList barKeys() const;

    GlassFroster *footerLayer() const { return _footerLayer; }
    GlassFroster *titleLayer() const { return _titleLayer; }
    GlassFroster *contentLayer() const { return _contentLayer; }
    CaseStudyBackground *background() const { return _background; }
    CaseStudySnapshot *snapshot() const { return _snapshot; }
    CaseStudyContentHost *contentHost() const { return _contentHost; }
    FilledRect *clipArea() const { return _clipArea; }
    IPhoneScroll *scroller() const { return _scroller; }
    PictureButton *prev_btn() const { return _prevBtn; }
    PictureButton *next_btn() const { return _nextBtn; }
    PictureButton *orv_logo_mc() const { return _logo; }
    DisplayObject *footer() const { return _footer; }
    DisplayObject *disclaimer() const { return _disclaimer; }
    FilledRect *disclaimerBackground() const { return _disclaimerBackground; }
    CaseStudyText *disclaimer_txt() const { return _disclaimerText; }
    DisplayObject *footer_bar_mc() const { return _footerBar; }
    HBox *nav_pane() const { return _navPane; }
    HBox *icons_hbox() const { return _iconsBox; }
    QList<AgeIcon *> ageIcons() const { return _ageIcons; }
    CaseStudyText *park_name_upper_txt() const { return _nameUpper; }
    CaseStudyText *park_location_upper_txt() const { return _locationUpper; }
    CaseStudyText *park_name_lower_txt() const { return _nameLower; }
    CaseStudyText *park_location_lower_txt() const { return _locationLower; }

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
    void onDataChange(const QString &variable);
    void showDesign();
    void chooseResultGroup();
    void fillTitles();
    void fillAgeIcons();
    void fillDisclaimer();
    void placeLogo();
    void updateSectionButtons();
    void orderBar();
    void placeLowerTexts();

    void registerSubStates();
    void enterHome();
    void enterSection(const QString &key);
    void moveTitlesUp();
    void moveTitlesDown();
    void fadePagingButtons(bool in);
    void onSectionTapped(const QString &key);

    void showView(CaseStudyView *view, const QString &key);
    void putViewOnShow(CaseStudyView *view, const QString &key);
    void takeViewOffShow();
    void fitToView();
    void onViewResized();
    void onContentLayerResized();

    void onBackgroundLoaded();
    void onBackgroundFailed();
    void frostBackground(const QString &id);
    void liftSnapshot();
    void putSnapshotOnScreen();

    bool _setUp = false;
    DataChangeRelay *_recordListener = nullptr;
    StateMachine *_studyStates = nullptr;
    QHash<QString, StudyIconButton *> _buttons;
    QHash<QString, CaseStudyView *> _views;
    QHash<CaseStudyView *, bool> _viewListened;
    QPointer<CaseStudyView> _currentView;
    QVariantList _resultGroup;
    bool _hasDisclaimer = false;
    bool _backgroundTaps = false;
    bool _snapshotOnScreen = false;
    QString _shownDesignId;
    QString _loadingDesignId;
    QString _backgroundDesignId;

    CaseStudyBackground *_background = nullptr;
    DisplayObject *_layerContainer = nullptr;
    GlassFroster *_footerLayer = nullptr;
    GlassFroster *_titleLayer = nullptr;
    GlassFroster *_contentLayer = nullptr;
    CaseStudySnapshot *_snapshot = nullptr;
    CaseStudyContentHost *_contentHost = nullptr;
    FilledRect *_clipArea = nullptr;
    IPhoneScroll *_scroller = nullptr;
    ImageLoader *_backgroundLoader = nullptr;

    CaseStudyText *_nameUpper = nullptr;
    CaseStudyText *_locationUpper = nullptr;
    PictureButton *_prevBtn = nullptr;
    PictureButton *_nextBtn = nullptr;
    PictureButton *_logo = nullptr;
    DisplayObject *_footer = nullptr;
    DisplayObject *_disclaimer = nullptr;
    FilledRect *_disclaimerBackground = nullptr;
    CaseStudyText *_disclaimerText = nullptr;
    DisplayObject *_footerBar = nullptr;
    HBox *_navPane = nullptr;
    HBox *_iconsBox = nullptr;
    QList<AgeIcon *> _ageIcons;
    CaseStudyText *_nameLower = nullptr;
    CaseStudyText *_locationLower = nullptr;
};
