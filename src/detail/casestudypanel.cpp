#include "detail/casestudypanel.h"

#include "catalogue/ageicon.h"
#include "content/playgrounddata.h"
#include "detail/casestudybackground.h"
#include "detail/casestudybutton.h"
#include "detail/casestudycomponentspanel.h"
#include "detail/casestudycontenthost.h"
#include "detail/casestudydetailspanel.h"
#include "detail/casestudygeometry.h"
#include "detail/casestudyshare.h"
#include "detail/casestudysnapshot.h"
#include "detail/casestudystyle.h"
#include "detail/casestudytext.h"
#include "detail/casestudyview.h"
#include "detail/datachangerelay.h"
#include "detail/logging.h"
#include "toolkit/picturebutton.h"
#include "detail/sharebutton.h"
#include "platform/imageloader.h"
#include "platform/statemachine.h"
#include "platform/systemservices.h"
#include "platform/tween.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "toolkit/behaviors.h"
#include "toolkit/filledrect.h"
#include "toolkit/glassfroster.h"
#include "toolkit/hbox.h"
#include "toolkit/iphonescroll.h"
#include "update/localimageresolver.h"

#include <QGraphicsScene>
#include <QUrl>

namespace G = CaseStudyGeometry;

namespace {

bool g_frostCache = true;

// Stacking of the screen's parts, bottom to top. The snapshot covers everything while
// paging; only the previous and next buttons stay above it.
enum Z {
    Z_BACKGROUND = 0,
    Z_LAYERS = 1,
    Z_ARTWORK = 2,
    Z_FOOTER = 3,
    Z_HOST = 4,
    Z_SNAPSHOT = 10,
    Z_PAGING = 11,
};

constexpr int TITLE_X = 95;
constexpr int TITLE_Y = 40;
constexpr int ICONS_X = 15;
constexpr int ICONS_Y = (CaseStudyPanel::FOOTER_HEIGHT - G::AGE_ICON_SIZE) / 2;
constexpr int DISCLAIMER_TEXT_X = 15;
constexpr int DISCLAIMER_TEXT_Y = 4;
constexpr int LOWER_TEXT_GAP = 16;
const QColor NO_PICTURE_COLOUR(0x16, 0x1E, 0x27);

struct Section
{
    QString key;
    QString state;
    QString icon;
    QString label;
    QString instance;
};

const QList<Section> &sections()
{
    static const QList<Section> table = {
        {CaseStudyPanel::HOME, Constants::STUDY_HOME, "detail/study_home.svg", "Home",
         "study_home_btn"},
        {CaseStudyPanel::DETAILS, Constants::STUDY_DETAILS, "detail/study_details.svg", "Details",
         "study_details_btn"},
        {CaseStudyPanel::GALLERY, Constants::STUDY_GALLERY, "detail/study_gallery.svg", "Gallery",
         "study_gallery_btn"},
        {CaseStudyPanel::VIDEOS, Constants::STUDY_VIDEOS, "detail/study_videos.svg", "Videos",
         "study_videos_btn"},
        {CaseStudyPanel::COMPONENTS, Constants::STUDY_COMPONENTS, "detail/study_components.svg",
         "Components", "study_components_btn"},
        {CaseStudyPanel::RELATED, Constants::STUDY_RELATED, "detail/study_related.svg", "Related",
         "study_related_btn"},
        {CaseStudyPanel::SHARE, QString(), "detail/share.svg", "Share", "share_btn"},
    };
    return table;
}

QString stateOf(const QString &key)
{
    for (const Section &s : sections()) {
        if (s.key == key)
            return s.state;
    }
    return {};
}

bool hasVideo(const QVariantList &media)
{
    for (const QVariant &item : media) {
        if (item.toMap().value(QStringLiteral("media_type")).toString().toLower() ==
            QLatin1String("video"))
            return true;
    }
    return false;
}

int barWidth()
{
    const int count = int(sections().size());
    return count * StudyIconButton::WIDTH + (count - 1) * G::BAR_GAP + G::BAR_RIGHT_PADDING;
}

void detach(QGraphicsItem *item)
{
    if (item->scene())
        item->scene()->removeItem(item);
    item->setParentItem(nullptr);
}

} // namespace

QStringList CaseStudyPanel::sectionKeys()
{
    QStringList keys;
    for (const Section &s : sections())
        keys << s.key;
    return keys;
}

QString CaseStudyPanel::groupListKey(const QString &group)
{
    if (group == QLatin1String("all"))
        return QStringLiteral("caseStudiesSwipeGroupAll");
    if (group == QLatin1String("search"))
        return QStringLiteral("caseStudiesSwipeGroupSearch");
    if (group == QLatin1String("scan"))
        return QStringLiteral("caseStudiesSwipeGroupScan");
    if (group == QLatin1String("videos"))
        return QStringLiteral("caseStudiesSwipeGroupVideos");
    return {};
}

void CaseStudyPanel::setFrostCacheEnabled(bool enabled)
{
    g_frostCache = enabled;
}

bool CaseStudyPanel::isFrostCacheEnabled()
{
    return g_frostCache;
}

CaseStudyPanel::CaseStudyPanel(QGraphicsItem *parent) : DisplayObject(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    _studyStates = new StateMachine(this);
    _backgroundLoader = new ImageLoader(this);
    _scroller = new IPhoneScroll(this);

    _background = new CaseStudyBackground(G::backgroundSize(), this);
    _layerContainer = new DisplayObject(this);
    _footerLayer = new GlassFroster(_layerContainer);
    _footerLayer->setObjectName(QStringLiteral("footer_layer"));
    _titleLayer = new GlassFroster(_layerContainer);
    _titleLayer->setObjectName(QStringLiteral("title_layer"));
    _contentLayer = new GlassFroster(_layerContainer);
    _contentLayer->setObjectName(QStringLiteral("content_layer"));
    _snapshot =
        new CaseStudySnapshot(QSize(Constants::SCREEN_WIDTH_FULL, Constants::SCREEN_HEIGHT), this);
    _snapshot->setVisible(false);

    _nameUpper = new CaseStudyText(CaseStudyStyle::TITLE_PX, QFont::ExtraBold,
                                   CaseStudyStyle::HEADING, CaseStudyText::Format::Plain, this);
    _nameUpper->setObjectName(QStringLiteral("park_name_upper_txt"));
    _locationUpper = new CaseStudyText(CaseStudyStyle::LOCATION_PX, QFont::Medium,
                                       CaseStudyStyle::MUTED, CaseStudyText::Format::Plain, this);
    _locationUpper->setObjectName(QStringLiteral("park_location_upper_txt"));
    _prevBtn = new PictureButton(QStringLiteral("detail/prev.svg"), QSize(), this);
    _prevBtn->setObjectName(QStringLiteral("prev_btn"));
    _nextBtn = new PictureButton(QStringLiteral("detail/next.svg"), QSize(), this);
    _nextBtn->setObjectName(QStringLiteral("next_btn"));
    _logo = new PictureButton(QStringLiteral("detail/maker_logo.svg"), QSize(), this);
    _logo->setObjectName(QStringLiteral("orv_logo_mc"));

    _footer = new DisplayObject(this);
    _footer->setObjectName(QStringLiteral("footer"));
    _disclaimer = new DisplayObject(_footer);
    _disclaimer->setObjectName(QStringLiteral("disclaimer"));
    _disclaimerBackground =
        new FilledRect(QSizeF(0, 0), QColor(0x0B, 0x14, 0x1D, 150), _disclaimer);
    _disclaimerBackground->setObjectName(QStringLiteral("background_mc"));
    _disclaimerText = new CaseStudyText(CaseStudyStyle::DISCLAIMER_PX, QFont::Medium, Qt::white,
                                        CaseStudyText::Format::Plain, _disclaimer);
    _disclaimerText->setObjectName(QStringLiteral("disclaimer_txt"));
    _disclaimerText->setPos(DISCLAIMER_TEXT_X, DISCLAIMER_TEXT_Y);

    _footerBar = new DisplayObject(_footer);
    _footerBar->setObjectName(QStringLiteral("footer_bar_mc"));
    auto *barArt = new PictureButton(QStringLiteral("detail/footer_bar.svg"),
                                     QSize(Constants::SCREEN_WIDTH, FOOTER_HEIGHT), _footerBar);
    barArt->setObjectName(QStringLiteral("bar_art"));
    _navPane = new HBox(_footerBar);
    _navPane->setObjectName(QStringLiteral("nav_pane"));
    _iconsBox = new HBox(_footerBar);
    _iconsBox->setObjectName(QStringLiteral("icons_hbox"));
    _nameLower = new CaseStudyText(CaseStudyStyle::FOOTER_TITLE_PX, QFont::Bold,
                                   CaseStudyStyle::INK, CaseStudyText::Format::Plain, _footerBar);
    _nameLower->setObjectName(QStringLiteral("park_name_lower_txt"));
    _locationLower =
        new CaseStudyText(CaseStudyStyle::FOOTER_LOCATION_PX, QFont::Normal, CaseStudyStyle::MUTED,
                          CaseStudyText::Format::Plain, _footerBar);
    _locationLower->setObjectName(QStringLiteral("park_location_lower_txt"));

    _contentHost = new CaseStudyContentHost(this);
    _contentHost->setObjectName(QStringLiteral("content_host"));
    _clipArea = new FilledRect(QSizeF(0, 0), Qt::white, _contentHost);
    _clipArea->setVisible(false);
    _clipArea->setAcceptedMouseButtons(Qt::NoButton);

    setView(DETAILS, new CaseStudyDetailsPanel);
    setView(COMPONENTS, new CaseStudyComponentsPanel);

    _resultGroup = DataStore::getList(QStringLiteral("caseStudiesSwipeGroupAll"));

    connect(_backgroundLoader, &ImageLoader::loaded, this, &CaseStudyPanel::onBackgroundLoaded);
    connect(_backgroundLoader, &ImageLoader::failed, this, &CaseStudyPanel::onBackgroundFailed);
    connect(this, &DisplayObject::addedToStage, this, &CaseStudyPanel::setUp);
}

CaseStudyPanel::~CaseStudyPanel()
{
    _backgroundLoader->cancel();
    // Views and buttons that are off the display at the moment belong to the screen.
    for (CaseStudyView *v : std::as_const(_views)) {
        if (v && !v->parentItem())
            delete v;
    }
    for (StudyIconButton *b : std::as_const(_buttons)) {
        if (!b->parentItem())
            delete b;
    }
}

QRectF CaseStudyPanel::boundingRect() const
{
    return QRectF(0, 0, Constants::SCREEN_WIDTH_FULL, Constants::SCREEN_HEIGHT);
}

void CaseStudyPanel::setView(const QString &key, CaseStudyView *view)
{
    if (CaseStudyView *old = _views.value(key); old && old != view) {
        if (old == _currentView)
            takeViewOffShow();
        if (!old->parentItem())
            delete old;
    }
    _views.insert(key, view);
    if (view && _setUp)
        Tween::fadeOut(view, 0);
}

QString CaseStudyPanel::subState() const
{
    return _studyStates->state();
}

QStringList CaseStudyPanel::barKeys() const
{
    QStringList keys;
    for (QGraphicsItem *child : _navPane->children()) {
        for (auto it = _buttons.cbegin(); it != _buttons.cend(); ++it) {
            if (it.value() == child)
                keys << it.key();
        }
    }
    return keys;
}

// ---- set-up ------------------------------------------------------------------------

void CaseStudyPanel::setUp()
{
    if (_setUp)
        return;
    _setUp = true;

    // Swipes on the photograph page; taps on it return home once a photograph is shown.
    _background->setPos(G::SIDEBAR, 0);
    connect(_background, &CaseStudyBackground::swiped, this,
            [this](int offsetX) { page(offsetX > 0 ? -1 : 1); });
    connect(_background, &CaseStudyBackground::tapped, this, [this] {
        if (_backgroundTaps)
            _studyStates->changeState(Constants::STUDY_HOME);
    });

    _recordListener = new DataChangeRelay({PlaygroundData::DATA_KEY}, this);
    connect(_recordListener, &DataChangeRelay::changed, this, &CaseStudyPanel::onDataChange);

    for (QGraphicsObject *item :
         {static_cast<QGraphicsObject *>(_titleLayer), static_cast<QGraphicsObject *>(_nameUpper),
          static_cast<QGraphicsObject *>(_locationUpper),
          static_cast<QGraphicsObject *>(_nameLower),
          static_cast<QGraphicsObject *>(_locationLower)})
        Tween::fadeOut(item, 0);

    _scroller->setDir(IPhoneScroll::VERT);
    connect(_scroller, &IPhoneScroll::scrollStarted, this, [this] {
        if (_currentView)
            _currentView->setChildrenTakeTouches(false);
    });
    connect(_scroller, &IPhoneScroll::scrollEnded, this, [this] {
        if (_currentView)
            _currentView->setChildrenTakeTouches(true);
    });

    registerSubStates();

    for (const Section &s : sections()) {
        StudyIconButton *button = s.key == SHARE ? static_cast<StudyIconButton *>(new ShareButton)
                                                 : new CaseStudyButton(s.icon, s.label);
        button->setObjectName(s.instance);
        _buttons.insert(s.key, button);
        const QString key = s.key;
        connect(button, &StudyIconButton::clicked, this, [this, key] { onSectionTapped(key); });
        _navPane->addChild(button);
    }
    for (const Section &s : sections()) {
        if (s.key != HOME && s.key != DETAILS)
            _buttons.value(s.key)->setVisible(false);
    }
    orderBar();

    _disclaimerBackground->setWidth(Constants::SCREEN_WIDTH_FULL);
    _disclaimerText->setWrapWidth(G::disclaimerTextWidth());
    Tween::fadeOut(_disclaimer, 0);
    _footer->setPos(G::SIDEBAR, G::CONTENT_REGION_HEIGHT);
    _logo->setX(G::logoX(_logo->width()));
    placeLogo();
    _navPane->setWidth(barWidth());
    _navPane->setHeight(StudyIconButton::HEIGHT);
    _navPane->setGap(G::BAR_GAP);
    _navPane->setPadding(QMarginsF(0, 0, G::BAR_RIGHT_PADDING, 0));
    _navPane->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _navPane->layout();
    _navPane->setPos(G::barX(_navPane->width()), (FOOTER_HEIGHT - StudyIconButton::HEIGHT) / 2);
    _iconsBox->setGap(G::AGE_ICON_GAP);
    _iconsBox->setPos(ICONS_X, ICONS_Y);

    _studyStates->setInitialState(Constants::STUDY_HOME);

    connect(_prevBtn, &PictureButton::clicked, this, [this] { page(-1); });
    connect(_nextBtn, &PictureButton::clicked, this, [this] { page(1); });
    _prevBtn->setTappable(true);
    _nextBtn->setTappable(true);
    _nextBtn->setPos(G::nextButtonX(), (G::CONTENT_REGION_HEIGHT - _nextBtn->height()) / 2);
    _prevBtn->setPos(G::SIDEBAR + 10, (G::CONTENT_REGION_HEIGHT - _prevBtn->height()) / 2);
    _nameUpper->setPos(TITLE_X, TITLE_Y);
    _locationUpper->setX(TITLE_X);
    for (CaseStudyText *text : {_nameUpper, _locationUpper, _nameLower, _locationLower})
        text->setText(QString());

    connect(_contentLayer, &GlassFroster::resized, this, &CaseStudyPanel::onContentLayerResized);
    const QRect footerRegion = G::footerFrostRegion();
    _footerLayer->resize(footerRegion.x(), footerRegion.y(), footerRegion.width(),
                         footerRegion.height());
    _layerContainer->setPos(G::SIDEBAR, 0);

    for (CaseStudyView *v : std::as_const(_views)) {
        if (v)
            Tween::fadeOut(v, 0);
    }

    _background->setZValue(Z_BACKGROUND);
    _layerContainer->setZValue(Z_LAYERS);
    for (QGraphicsItem *item :
         {static_cast<QGraphicsItem *>(_nameUpper), static_cast<QGraphicsItem *>(_locationUpper),
          static_cast<QGraphicsItem *>(_logo)})
        item->setZValue(Z_ARTWORK);
    _prevBtn->setZValue(Z_PAGING);
    _nextBtn->setZValue(Z_PAGING);
    _footer->setZValue(Z_FOOTER);
    _contentHost->setZValue(Z_HOST);
    _snapshot->setZValue(Z_SNAPSHOT);

    Behaviors::CacheAsBitmap(_navPane, _prevBtn, _nextBtn);
    for (StudyIconButton *b : std::as_const(_buttons))
        Behaviors::cacheItem(b);

    // A design announced before the screen was first shown is shown now.
    if (PlaygroundData::token() && !PlaygroundData::design_id().isEmpty())
        showDesign();
}

void CaseStudyPanel::registerSubStates()
{
    _studyStates->addState(Constants::STUDY_HOME, [this] { enterHome(); });
    for (const Section &s : sections()) {
        if (s.key == HOME || s.state.isEmpty())
            continue;
        const QString key = s.key;
        _studyStates->addState(s.state, [this, key] { enterSection(key); });
    }
}

// ---- design change -----------------------------------------------------------------

void CaseStudyPanel::onDataChange(const QString &variable)
{
    if (variable == PlaygroundData::DATA_KEY)
        showDesign();
}

void CaseStudyPanel::showDesign()
{
    if (!_setUp)
        return;
    _shownDesignId = PlaygroundData::design_id();

    Tween::fadeOut(_contentLayer, 0);
    chooseResultGroup();
    setBackgroundImage(PlaygroundData::full_background_url());
    fillTitles();
    fillAgeIcons();
    fillDisclaimer();

    const QRect full = G::fullFrostRegion();
    _contentLayer->resize(full.x(), full.y(), full.width(), full.height());
    const QRect title =
        G::titleFrostRegion(_nameUpper->measuredWidth(), _locationUpper->measuredWidth(),
                            _nameUpper->y(), _locationUpper->y(), _locationUpper->text().isEmpty());
    _titleLayer->resize(title.x(), title.y(), title.width(), title.height());

    fadePagingButtons(true);
    updateSectionButtons();
    orderBar();
    placeLowerTexts();

    if (!PlaygroundData::useTransition())
        _snapshot->clear();

    _studyStates->changeState(Constants::STUDY_HOME);
    fadePagingButtons(true);
    emit designShown(_shownDesignId);
}

void CaseStudyPanel::chooseResultGroup()
{
    const QString key = groupListKey(DataStore::getString(QStringLiteral("caseStudiesGroup")));
    if (!key.isEmpty())
        _resultGroup = DataStore::getList(key);
}

void CaseStudyPanel::fillTitles()
{
    const QString title = PlaygroundData::design_title();
    const QString location = PlaygroundData::location();
    _nameUpper->setText(title);
    _locationUpper->setText(location);
    _locationUpper->setY(_nameUpper->y() + _nameUpper->measuredHeight());
    _nameLower->setText(CaseStudyShare::singleLine(title));
    _locationLower->setText(location);
    // Without a location the footer title stands alone, centred on the bar.
    if (location.isEmpty()) {
        _nameLower->setY((FOOTER_HEIGHT - _nameLower->measuredHeight()) / 2);
    } else {
        _nameLower->setY(6);
        _locationLower->setY(25);
    }
}

void CaseStudyPanel::fillAgeIcons()
{
    const QList<QGraphicsItem *> old = _iconsBox->removeAllChildren();
    qDeleteAll(old);
    _ageIcons.clear();

    const QString type = PlaygroundData::design_type();
    const QString ages = PlaygroundData::age_range();
    QList<QPair<QString, QString>> icons;
    if (type.toLower() == QLatin1String("featured")) {
        icons.append({type, ages});
    } else {
        for (const QString &code : ages.split(QLatin1Char('~')))
            icons.append({type, code});
    }
    for (const auto &[iconType, code] : std::as_const(icons)) {
        auto *icon = new AgeIcon;
        icon->setIcon(iconType, code);
        icon->setScale(qreal(G::AGE_ICON_SIZE) / G::AGE_ICON_ARTWORK_SIZE);
        _ageIcons.append(icon);
        _iconsBox->addChild(icon);
    }
    _iconsBox->layout();
}

void CaseStudyPanel::placeLowerTexts()
{
    const qreal x = G::lowerTextX(_iconsBox->x(), int(_ageIcons.size()));
    _nameLower->setX(x);
    _locationLower->setX(x);
    // The small texts end before the first section button.
    qreal barLeft = _navPane->x() + _navPane->width();
    if (QGraphicsItem *first = _navPane->childAt(0))
        barLeft = _navPane->x() + first->x();
    const qreal room = std::max<qreal>(40, barLeft - LOWER_TEXT_GAP - x);
    _nameLower->setElideWidth(room);
    _locationLower->setElideWidth(room);
}

void CaseStudyPanel::fillDisclaimer()
{
    const QString text = PlaygroundData::disclaimer();
    qreal backgroundHeight = 0;
    _hasDisclaimer = !text.isEmpty();
    if (_hasDisclaimer) {
        _disclaimerText->setText(text);
        backgroundHeight = G::disclaimerBackgroundHeight(_disclaimerText->measuredHeight());
        _disclaimer->setY(G::disclaimerY(backgroundHeight));
    }
    _disclaimerBackground->setHeight(backgroundHeight);
    placeLogo();
    if (_hasDisclaimer)
        Tween::fadeIn(_disclaimer, TITLE_FADE_MS);
    else
        Tween::fadeOut(_disclaimer, TITLE_FADE_MS);
}

void CaseStudyPanel::placeLogo()
{
    _logo->setY(G::logoY(_footer->y(), _disclaimerBackground->height(), _logo->height()));
}

void CaseStudyPanel::updateSectionButtons()
{
    const QVariantList media = PlaygroundData::media();
    const auto shown = [this](const QString &key, bool rule) {
        // A section shows its button only when this build has its view.
        _buttons.value(key)->setVisible(rule && _views.value(key));
    };
    shown(GALLERY, !media.isEmpty());
    shown(VIDEOS, hasVideo(media));
    shown(COMPONENTS, !PlaygroundData::components().isEmpty());
    shown(RELATED, !PlaygroundData::related().isEmpty());
    _buttons.value(SHARE)->setVisible(!PlaygroundData::share_url().isEmpty());
}

void CaseStudyPanel::orderBar()
{
    _navPane->removeAllChildren();
    for (const Section &s : sections()) {
        StudyIconButton *button = _buttons.value(s.key);
        if (button->isVisible())
            _navPane->addChild(button);
    }
    _navPane->layout();
}

// ---- sub-states --------------------------------------------------------------------

void CaseStudyPanel::onSectionTapped(const QString &key)
{
    if (key == SHARE) {
        share();
        return;
    }
    if (key == HOME) {
        _studyStates->changeState(Constants::STUDY_HOME);
        fadePagingButtons(true);
        return;
    }
    _studyStates->changeState(stateOf(key));
    fadePagingButtons(false);
}

void CaseStudyPanel::enterHome()
{
    static_cast<CaseStudyButton *>(_buttons.value(HOME))->setActive();
    moveTitlesUp();
    takeViewOffShow();
    Tween::fadeOut(_contentLayer, TITLE_FADE_MS);
    fadePagingButtons(true);
}

void CaseStudyPanel::enterSection(const QString &key)
{
    static_cast<CaseStudyButton *>(_buttons.value(key))->setActive();
    moveTitlesDown();
    showView(_views.value(key), key);
}

void CaseStudyPanel::moveTitlesUp()
{
    Tween::fadeIn(_titleLayer, TITLE_FADE_MS);
    Tween::fadeIn(_nameUpper, TITLE_FADE_MS);
    Tween::fadeIn(_locationUpper, TITLE_FADE_MS);
    Tween::fadeOut(_nameLower, TITLE_FADE_MS);
    Tween::fadeOut(_locationLower, TITLE_FADE_MS);
    if (_hasDisclaimer)
        Tween::fadeIn(_disclaimer, TITLE_FADE_MS);
}

void CaseStudyPanel::moveTitlesDown()
{
    Tween::fadeOut(_titleLayer, TITLE_FADE_MS);
    Tween::fadeOut(_nameUpper, TITLE_FADE_MS);
    Tween::fadeOut(_locationUpper, TITLE_FADE_MS);
    Tween::fadeIn(_nameLower, TITLE_FADE_MS);
    Tween::fadeIn(_locationLower, TITLE_FADE_MS);
    Tween::fadeOut(_disclaimer, TITLE_FADE_MS);
}

void CaseStudyPanel::fadePagingButtons(bool in)
{
    for (PictureButton *b : {_prevBtn, _nextBtn}) {
        if (in)
            Tween::fadeIn(b, TITLE_FADE_MS);
        else
            Tween::fadeOut(b, TITLE_FADE_MS);
    }
}

// ---- showing a view ----------------------------------------------------------------

void CaseStudyPanel::showView(CaseStudyView *view, const QString &key)
{
    if (subState() == Constants::STUDY_HOME || !view)
        return;
    CaseStudyView *fading = _currentView && _currentView != view ? _currentView.data() : view;
    QPointer<CaseStudyView> target(view);
    Tween::fadeOut(fading, VIEW_FADE_MS, [this, target, key] { putViewOnShow(target, key); });
}

void CaseStudyPanel::putViewOnShow(CaseStudyView *view, const QString &key)
{
    takeViewOffShow();
    if (subState() == Constants::STUDY_HOME) {
        const QRect full = G::fullFrostRegion();
        _contentLayer->resize(full.x(), full.y(), full.width(), full.height());
        return;
    }
    // Another section was chosen while this one's fade ran: that one's turn will come.
    if (!view || subState() != stateOf(key))
        return;

    _currentView = view;
    const QSize clip = G::clipSize(view->viewSize());
    _clipArea->setSize(QSizeF(clip));
    _contentHost->setMaskRect(QRectF(QPointF(G::SIDEBAR, 0), QSizeF(clip)));
    _contentHost->setX(0);
    view->setParentItem(_contentHost);
    // The clip area lies over the view, as the scroller's measure of the visible part.
    view->stackBefore(_clipArea);

    _scroller->setTarget(view, _clipArea);
    if (G::scrolls(view->viewHeight())) {
        _scroller->activate();
    } else {
        _scroller->deactivate();
        _scroller->setPosition(0);
    }
    if (!_viewListened.value(view)) {
        _viewListened.insert(view, true);
        QPointer<CaseStudyView> guard(view);
        connect(view, &CaseStudyView::resized, this, [this, guard] {
            if (guard && guard == _currentView)
                onViewResized();
        });
    }
    view->setX(G::SIDEBAR);
    _clipArea->setX(G::SIDEBAR);
    const QPoint at = G::hostPosition(clip);
    _contentHost->setPos(at);
    _contentLayer->resize(at.x(), at.y(), clip.width(), clip.height(), true);
    // Also when a fade-out towards home is still running: the view needs its glass.
    if (!_contentLayer->isVisible() || _contentLayer->opacity() < 1 ||
        Tween::isTweening(_contentLayer, "opacity"))
        Tween::fadeIn(_contentLayer, VIEW_FADE_MS);
    view->activate();
}

void CaseStudyPanel::takeViewOffShow()
{
    if (_currentView) {
        _currentView->setChildrenTakeTouches(true);
        detach(_currentView);
    }
    _currentView = nullptr;
    if (_scroller->target())
        _scroller->deactivate();
}

void CaseStudyPanel::fitToView()
{
    CaseStudyView *view = _currentView;
    if (!view)
        return;
    const QSize clip = G::clipSize(view->viewSize());
    _clipArea->setSize(QSizeF(clip));
    _contentHost->setMaskRect(QRectF(QPointF(G::SIDEBAR, 0), QSizeF(clip)));
    const QPoint at = G::hostPosition(clip);
    _contentHost->setPos(at);
    _contentLayer->resize(at.x(), at.y(), clip.width(), clip.height(), true);
    if (G::scrolls(view->viewHeight())) {
        _scroller->activate();
    } else {
        _scroller->deactivate();
        _scroller->setPosition(0);
    }
}

void CaseStudyPanel::onViewResized()
{
    fitToView();
}

void CaseStudyPanel::onContentLayerResized()
{
    if (_currentView)
        Tween::fadeIn(_currentView, VIEW_FADE_MS);
}

// ---- background --------------------------------------------------------------------

void CaseStudyPanel::setBackgroundImage(const QString &src)
{
    if (PlaygroundData::useTransition()) {
        // A snapshot fully on screen already shows the screen as it is now.
        if (!_snapshotOnScreen || _snapshot->opacity() < 1 ||
            Tween::isTweening(_snapshot, "opacity"))
            _snapshot->capture(this);
    } else {
        _background->clear();
        _snapshot->clear();
    }
    Tween::kill(_snapshot, "opacity");
    _snapshot->setOpacity(1);
    _snapshot->setVisible(_snapshotOnScreen);

    _loadingDesignId = PlaygroundData::design_id();
    const QString address = src.isEmpty() ? QString() : LocalImageResolver::resolve(src);
    if (address.isEmpty()) {
        _backgroundLoader->cancel();
        // Reported on the next turn, as a failed load would be.
        QMetaObject::invokeMethod(this, &CaseStudyPanel::onBackgroundFailed, Qt::QueuedConnection);
        return;
    }
    _backgroundLoader->load(address);
}

void CaseStudyPanel::onBackgroundLoaded()
{
    _backgroundTaps = true;
    liftSnapshot();
    _background->drawPicture(_backgroundLoader->image(), G::backgroundScale());
    _background->setY(G::backgroundY(_background->bitmap().height()));
    frostBackground(_backgroundLoader->address());
    if (subState() == Constants::STUDY_HOME)
        fadePagingButtons(true);
    _backgroundDesignId = _loadingDesignId;
    emit backgroundShown(_backgroundDesignId);
}

void CaseStudyPanel::onBackgroundFailed()
{
    if (_backgroundLoader->isLoading())
        return;
    qCInfo(lcDetail) << "no photograph for design" << _loadingDesignId;
    _backgroundTaps = true;
    _background->clear(NO_PICTURE_COLOUR);
    _background->setY(G::backgroundY(_background->bitmap().height()));
    liftSnapshot();
    frostBackground(NO_PICTURE_ID);
    if (subState() == Constants::STUDY_HOME)
        fadePagingButtons(true);
    _backgroundDesignId = _loadingDesignId;
    emit backgroundShown(_backgroundDesignId);
}

void CaseStudyPanel::frostBackground(const QString &id)
{
    const bool cache = g_frostCache;
    _titleLayer->frost(_background, id, 1, cache, QPoint(0, int(_background->y())));
    _footerLayer->frost(_background, id, 1, cache);
    _contentLayer->frost(_background, id, 1, cache);
}

void CaseStudyPanel::liftSnapshot()
{
    if (!_snapshotOnScreen)
        return;
    Tween::fadeOut(_snapshot, SNAPSHOT_FADE_MS, [this] { _snapshotOnScreen = false; });
}

void CaseStudyPanel::putSnapshotOnScreen()
{
    _snapshot->capture(this);
    Tween::kill(_snapshot, "opacity");
    _snapshot->setOpacity(1);
    _snapshot->setVisible(true);
    _snapshotOnScreen = true;
}

// ---- paging and sharing ------------------------------------------------------------

void CaseStudyPanel::page(int step)
{
    const int next = G::pagedIndex(int(PlaygroundData::index()), step, int(_resultGroup.size()));
    if (next < 0)
        return;
    const QString designId =
        _resultGroup.at(next).toMap().value(QStringLiteral("design_id")).toString();
    if (designId.isEmpty())
        return;
    putSnapshotOnScreen();
    PlaygroundData::loadPlaygroundData(designId, uint(next), true);
}

void CaseStudyPanel::share()
{
    emit shareRequested(PlaygroundData::design_id());
    const QString link =
        CaseStudyShare::mailtoLink(PlaygroundData::design_title(), PlaygroundData::share_url(),
                                   CaseStudyShare::hasTopView(PlaygroundData::media()));
    SystemServices::instance()->openUrl(QUrl::fromEncoded(link.toLatin1(), QUrl::StrictMode));
}
