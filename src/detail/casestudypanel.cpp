/*
 * Runs the case-study screen: it joins the backdrop, titles, footer, paging buttons and section
 * views, and moves between them through a state machine. Paging covers the screen and requests a
 * record; the data change then reaches showDesign(), which refreshes the parts and returns to the
 * home state, and the backdrop's shown signal reveals the pending titles. A failed load takes
 * onLoadFailed() instead, which uncovers the design still on show. Setup waits for the first
 * arrival on the stage, and showDesign() does nothing before it.
 */
#include "detail/casestudypanel.h"

#include "content/playgrounddata.h"
#include "content/playgrounddataevents.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "detail/casestudybackdrop.h"
#include "detail/casestudybackground.h"
#include "detail/casestudycomponentspanel.h"
#include "detail/casestudycontenthost.h"
#include "detail/casestudydetailspanel.h"
#include "detail/casestudyfooter.h"
#include "detail/casestudygallerypanel.h"
#include "detail/casestudygeometry.h"
#include "detail/casestudykeys.h"
#include "detail/casestudynotice.h"
#include "detail/casestudyrelatedpanel.h"
#include "detail/casestudysections.h"
#include "detail/casestudyshare.h"
#include "detail/casestudysnapshot.h"
#include "detail/casestudytext.h"
#include "detail/casestudytitlebox.h"
#include "detail/casestudyvideospanel.h"
#include "detail/casestudyview.h"
#include "detail/casestudyviewhost.h"
#include "detail/datachangerelay.h"
#include "detail/logging.h"
#include "platform/statemachine.h"
#include "platform/systemservices.h"
#include "platform/tween.h"
#include "toolkit/behaviors.h"
#include "toolkit/picturebutton.h"

#include <QUrl>

namespace G = CaseStudyGeometry;
namespace S = CaseStudySections;

namespace {

// Stacking of the screen's parts, bottom to top. The snapshot covers everything while
// paging; only the previous and next buttons and a notice stay above it, and, while it is
// on screen, the large titles (left out of it, so that the old ones can fade out before
// the new ones fade in).
enum Z {
    Z_BACKGROUND = 0,
    Z_LAYERS = 1,
    Z_ARTWORK = 2,
    Z_FOOTER = 3,
    Z_HOST = 4,
    Z_SNAPSHOT = 10,
    Z_TITLES = 11,
    Z_PAGING = 11,
    Z_NOTICE = 12,
};

// The type is compared in lower case, so "Video" counts as well. An empty list gives false.
bool hasVideo(const QVariantList &media)
{
    for (const QVariant &item : media) {
        if (item.toMap().value(QStringLiteral("media_type")).toString().toLower() ==
            QLatin1String("video"))
            return true;
    }
    return false;
}

} // namespace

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
    // An unknown group gives an empty key, which chooseResultGroup() takes as a sign to keep the
    // present list.
    return {};
}

CaseStudyPanel::CaseStudyPanel(QGraphicsItem *parent)
    : DisplayObject(parent), _studyStates(new StateMachine(this)),
      _backdrop(new CaseStudyBackdrop(this, this)),
      _titles(new CaseStudyTitleBox(_backdrop->titleLayer(), this, this)),
      _prevBtn(new PictureButton(QStringLiteral("detail/prev.svg"), QSize(), this)),
      _nextBtn(new PictureButton(QStringLiteral("detail/next.svg"), QSize(), this)),
      _logo(new PictureButton(QStringLiteral("detail/maker_logo.svg"), QSize(), this)),
      _footer(new CaseStudyFooter(this)),
      _viewHost(new CaseStudyViewHost(_backdrop->contentLayer(), this, this)),
      _notice(new CaseStudyNotice(this))
{
    setAcceptedMouseButtons(Qt::NoButton);
    _prevBtn->setObjectName(QStringLiteral("prev_btn"));
    _nextBtn->setObjectName(QStringLiteral("next_btn"));
    _logo->setObjectName(QStringLiteral("orv_logo_mc"));

    setView(S::DETAILS, new CaseStudyDetailsPanel);
    setView(S::GALLERY, new CaseStudyGalleryPanel);
    setView(S::VIDEOS, new CaseStudyVideosPanel);
    setView(S::COMPONENTS, new CaseStudyComponentsPanel);
    setView(S::RELATED, new CaseStudyRelatedPanel);

    // Paging starts out with the list of all designs, until showDesign() finds a known group name.
    _resultGroup = DataStore::getList(QStringLiteral("caseStudiesSwipeGroupAll"));

    connect(_backdrop, &CaseStudyBackdrop::shown, this, &CaseStudyPanel::onBackgroundShown);
    // Connected here rather than in setUp(), so failures are heard even before the screen is first
    // shown.
    connect(PlaygroundData::events(), &PlaygroundDataEvents::loadFailed, this,
            &CaseStudyPanel::onLoadFailed);
    connect(this, &DisplayObject::addedToStage, this, &CaseStudyPanel::setUp);
}

CaseStudyPanel::~CaseStudyPanel()
{
    // Views that are off the display at the moment belong to the screen.
    for (CaseStudyView *v : std::as_const(_views)) {
        // A view with a parent item is deleted along with that parent, so deleting just the
        // parentless ones avoids both a leak and a double delete.
        if (v && !v->parentItem())
            delete v;
    }
}

QRectF CaseStudyPanel::boundingRect() const
{
    return QRectF(0, 0, Constants::SCREEN_WIDTH_FULL, Constants::SCREEN_HEIGHT);
}

// The screen takes over the view. The one it replaces leaves the host first and is then deleted if
// that left it without a parent; setting the same view again deletes nothing. A null view is
// allowed and makes shownSections() leave out the gallery, videos, components or related button it
// belongs to.
void CaseStudyPanel::setView(const QString &key, CaseStudyView *view)
{
    if (CaseStudyView *old = _views.value(key); old && old != view) {
        _viewHost->remove(old);
        if (!old->parentItem())
            delete old;
    }
    _views.insert(key, view);
    // Before setup this is not needed, because setUp() fades out all views registered by then.
    if (view && _setUp)
        Tween::fadeOut(view, 0);
}

QString CaseStudyPanel::subState() const
{
    return _studyStates->state();
}

// ---- set-up ------------------------------------------------------------------------

void CaseStudyPanel::setUp()
{
    // The stage signal can come again whenever the screen returns; a second pass would connect
    // every handler twice and make one swipe page two designs.
    if (_setUp)
        return;
    _setUp = true;

    // Swipes on the photograph page; taps on it return home once a photograph is shown.
    _backdrop->setUp();
    connect(_backdrop, &CaseStudyBackdrop::swiped, this,
            [this](int offsetX) { page(offsetX > 0 ? -1 : 1); });
    connect(_backdrop, &CaseStudyBackdrop::tapped, this,
            [this] { _studyStates->changeState(Constants::STUDY_HOME); });

    _recordListener = new DataChangeRelay({PlaygroundData::DATA_KEY}, this);
    connect(_recordListener, &DataChangeRelay::changed, this, [this](const QString &variable) {
        if (variable == PlaygroundData::DATA_KEY)
            showDesign();
    });

    _titles->setUp();
    _footer->setUp();
    connect(_footer, &CaseStudyFooter::sectionTapped, this, &CaseStudyPanel::onSectionTapped);
    _logo->setX(G::logoX(_logo->width()));
    placeLogo();

    // The states are registered before the initial one is set, so that the home state already has
    // its handler.
    registerSubStates();
    _studyStates->setInitialState(Constants::STUDY_HOME);

    connect(_prevBtn, &PictureButton::clicked, this, [this] { page(-1); });
    connect(_nextBtn, &PictureButton::clicked, this, [this] { page(1); });
    // Needs no pointer kept: the key handler makes the screen its QObject parent and is deleted
    // with it.
    new CaseStudyKeys(this, _prevBtn, _nextBtn, [this](int step) { page(step); });
    _prevBtn->setTappable(true);
    _nextBtn->setTappable(true);
    _nextBtn->setPos(G::nextButtonX(), (G::CONTENT_REGION_HEIGHT - _nextBtn->height()) / 2);
    _prevBtn->setPos(G::SIDEBAR + 10, (G::CONTENT_REGION_HEIGHT - _prevBtn->height()) / 2);

    for (CaseStudyView *v : std::as_const(_views)) {
        if (v)
            Tween::fadeOut(v, 0);
    }

    _backdrop->background()->setZValue(Z_BACKGROUND);
    _backdrop->layerContainer()->setZValue(Z_LAYERS);
    _logo->setZValue(Z_ARTWORK);
    for (QGraphicsItem *item : {static_cast<QGraphicsItem *>(_titles->title()),
                                static_cast<QGraphicsItem *>(_titles->location())}) {
        item->setZValue(Z_ARTWORK);
        // The titles are kept out of the paging snapshot, as they are raised above it and would
        // otherwise appear twice.
        _backdrop->leaveOutOfSnapshot(item);
    }
    // Once the snapshot is gone the titles drop back below the footer and the content host.
    connect(_backdrop, &CaseStudyBackdrop::snapshotLifted, this, [this] { raiseTitles(false); });
    _prevBtn->setZValue(Z_PAGING);
    _nextBtn->setZValue(Z_PAGING);
    _footer->setZValue(Z_FOOTER);
    _viewHost->contentHost()->setZValue(Z_HOST);
    _backdrop->snapshot()->setZValue(Z_SNAPSHOT);
    _notice->setZValue(Z_NOTICE);

    Behaviors::CacheAsBitmap(_prevBtn, _nextBtn);

    // A design announced before the screen was first shown is shown now.
    if (PlaygroundData::token() && !PlaygroundData::design_id().isEmpty())
        showDesign();
}

void CaseStudyPanel::registerSubStates()
{
    _studyStates->addState(Constants::STUDY_HOME, [this] { enterHome(); });
    for (const S::Section &s : S::all()) {
        // Home has its own handler above, and a section without a state cannot be entered.
        if (s.key == S::HOME || s.state.isEmpty())
            continue;
        // The handler runs long after this loop, so it captures its own copy of the key.
        const QString key = s.key;
        _studyStates->addState(s.state, [this, key] { enterSection(key); });
    }
}

// ---- design change -----------------------------------------------------------------

void CaseStudyPanel::showDesign()
{
    if (!_setUp)
        return;
    const QString designId = PlaygroundData::design_id();

    // The old frost goes before the contents change, and the whole screen is frosted again further
    // down, once the titles, footer and logo have their new places.
    _viewHost->hideFrost();
    chooseResultGroup();
    setBackgroundImage(PlaygroundData::full_background_url());
    const QString title = PlaygroundData::design_title();
    const QString location = PlaygroundData::location();
    // With a transition the new titles may have to wait for the new photograph;
    // onBackgroundShown() and onLoadFailed() both release them.
    _titles->setTitle(title, location, PlaygroundData::useTransition());
    _footer->showDesign({title, location, PlaygroundData::design_type(),
                         PlaygroundData::age_range(), PlaygroundData::disclaimer(),
                         shownSections()});
    // Follows the footer's update because the logo's height on the screen depends on the new
    // disclaimer's height.
    placeLogo();
    _viewHost->frostWholeScreen();

    // With a transition the snapshot stays, covering the change until the backdrop lifts it.
    if (!PlaygroundData::useTransition())
        _backdrop->clearSnapshot();

    _studyStates->changeState(Constants::STUDY_HOME);
    // Repeats what enterHome() does, so the buttons come back even if the state was home already
    // and its handler does not run again.
    fadePagingButtons(true);
    _notice->dismiss();
    emit designShown(designId);
}

void CaseStudyPanel::chooseResultGroup()
{
    // The list is read anew at each design change, so paging follows the group the user came from.
    const QString key = groupListKey(DataStore::getString(QStringLiteral("caseStudiesGroup")));
    if (!key.isEmpty())
        _resultGroup = DataStore::getList(key);
}

QStringList CaseStudyPanel::shownSections() const
{
    const QVariantList media = PlaygroundData::media();
    QStringList shown = {S::HOME, S::DETAILS};
    // A section shows its button only when this build has its view.
    const auto add = [this, &shown](const QString &key, bool rule) {
        // A missing key and a null view both read as null here, so neither gets a button.
        if (rule && _views.value(key))
            shown << key;
    };
    add(S::GALLERY, !media.isEmpty());
    add(S::VIDEOS, hasVideo(media));
    add(S::COMPONENTS, !PlaygroundData::components().isEmpty());
    add(S::RELATED, !PlaygroundData::related().isEmpty());
    // Sharing opens no view, so its button depends on the link alone.
    if (!PlaygroundData::share_url().isEmpty())
        shown << S::SHARE;
    return shown;
}

void CaseStudyPanel::placeLogo()
{
    // Call this again whenever the footer's position or disclaimer changes; the logo does not
    // follow by itself.
    _logo->setY(G::logoY(_footer->y(), _footer->disclaimerHeight(), _logo->height()));
}

// ---- sub-states --------------------------------------------------------------------

void CaseStudyPanel::onSectionTapped(const QString &key)
{
    // Sharing leaves the state and the paging buttons as they are, so an open section stays open.
    if (key == S::SHARE) {
        share();
        return;
    }
    if (key == S::HOME) {
        _studyStates->changeState(Constants::STUDY_HOME);
        fadePagingButtons(true);
        return;
    }
    _studyStates->changeState(S::stateOf(key));
    // Paging is offered on the home page alone; hiding the buttons also turns off the arrow keys,
    // which test whether the buttons are shown.
    fadePagingButtons(false);
}

// The large titles and the footer's titles take turns: here the large ones fade in and the
// footer's fade out, and enterSection() does the reverse.
void CaseStudyPanel::enterHome()
{
    _footer->setActiveSection(S::HOME);
    _titles->fade(true);
    _footer->fadeTitles(false);
    _viewHost->clear(TITLE_FADE_MS);
    fadePagingButtons(true);
}

void CaseStudyPanel::enterSection(const QString &key)
{
    _footer->setActiveSection(key);
    _titles->fade(false);
    _footer->fadeTitles(true);
    // The view is looked up on entry, not at registration, so one replaced through setView() is
    // picked up.
    _viewHost->show(_views.value(key));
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

// ---- background, paging and sharing ------------------------------------------------

void CaseStudyPanel::setBackgroundImage(const QString &src)
{
    _backdrop->load(src, PlaygroundData::design_id(), PlaygroundData::useTransition());
}

void CaseStudyPanel::onBackgroundShown(const QString &designId)
{
    _titles->revealPending();
    // The photograph may arrive after the user has opened a section, where the buttons must stay
    // hidden.
    if (subState() == Constants::STUDY_HOME)
        fadePagingButtons(true);
    emit backgroundShown(designId);
}

void CaseStudyPanel::onLoadFailed(const QString &designId, const QString &errorText)
{
    qCInfo(lcDetail) << "design" << designId << "not opened:" << errorText;
    // The design on show stays; a paging snapshot must not hide it for good.
    _backdrop->liftSnapshot();
    // Titles held back for a photograph that will not come would otherwise remain hidden.
    _titles->revealPending();
    _notice->showFailure(errorText);
}

void CaseStudyPanel::page(int step)
{
    // In a group of 5, paging forward from index 4 gives 0 and back from 0 gives 4. An empty group
    // gives -1 and the call ends before the screen is covered.
    const int next = G::pagedIndex(int(PlaygroundData::index()), step, int(_resultGroup.size()));
    if (next < 0)
        return;
    const QString designId =
        _resultGroup.at(next).toMap().value(QStringLiteral("design_id")).toString();
    // Checked before covering the screen, since without a request neither a new photograph nor a
    // failure would come to lift the snapshot.
    if (designId.isEmpty())
        return;
    // The cover goes up before the request, so the old design is what it shows while the record
    // changes. The new index travels with the request and is where the next step counts from.
    _backdrop->coverScreen();
    raiseTitles(true);
    PlaygroundData::loadPlaygroundData(designId, uint(next), true);
}

// Above the snapshot the old titles can be seen fading during paging; at the artwork level they
// lie under the footer and content.
void CaseStudyPanel::raiseTitles(bool aboveSnapshot)
{
    for (QGraphicsItem *item : {static_cast<QGraphicsItem *>(_titles->title()),
                                static_cast<QGraphicsItem *>(_titles->location())})
        item->setZValue(aboveSnapshot ? Z_TITLES : Z_ARTWORK);
}

void CaseStudyPanel::share()
{
    emit shareRequested(PlaygroundData::design_id());
    const QString link =
        CaseStudyShare::mailtoLink(PlaygroundData::design_title(), PlaygroundData::share_url(),
                                   CaseStudyShare::hasTopView(PlaygroundData::media()));
    // The link is already percent-encoded, so it is parsed as such rather than encoded a second
    // time; strict mode makes a malformed link an invalid URL instead of repairing it.
    SystemServices::instance()->openUrl(QUrl::fromEncoded(link.toLatin1(), QUrl::StrictMode));
}
