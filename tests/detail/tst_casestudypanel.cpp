#include "studyfixture.h"

#include "catalogue/ageicon.h"
#include "content/playgrounddata.h"
#include "detail/casestudybackground.h"
#include "detail/casestudybutton.h"
#include "detail/casestudycontenthost.h"
#include "detail/casestudygeometry.h"
#include "detail/casestudypanel.h"
#include "detail/casestudyscript.h"
#include "detail/casestudyshare.h"
#include "detail/casestudysnapshot.h"
#include "detail/casestudytext.h"
#include "detail/casestudyview.h"
#include "toolkit/picturebutton.h"
#include "platform/stage.h"
#include "platform/statemachine.h"
#include "platform/systemservices.h"
#include "platform/tween.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "shell/demoscript.h"
#include "toolkit/filledrect.h"
#include "toolkit/glassfroster.h"
#include "toolkit/hbox.h"
#include "toolkit/iphonescroll.h"
#include "toolkit/manualanimationdriver.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace G = CaseStudyGeometry;

namespace {

// A view of a set size, standing in for a content view where only its size matters.
class SizedView : public CaseStudyView
{
public:
    explicit SizedView(QSizeF size) : _size(size) {}
    void activate() override { ++activations; }
    qreal viewWidth() const override { return _size.width(); }
    qreal viewHeight() const override { return _size.height(); }
    void grow(QSizeF size)
    {
        _size = size;
        sizeChanged();
        emit resized();
    }
    int activations = 0;

private:
    QSizeF _size;
};

StudyDesign harbour()
{
    StudyDesign d;
    d.id = "1001";
    d.title = "Harbour &amp; Hill Park";
    d.ages = "2-5yr~5-12yr";
    d.disclaimer = "Colours and layout may vary from the pictures shown.";
    d.shareUrl = "https://share.example/d?id=1001&lang=en#top";
    d.media = {"photo", "2d"};
    d.components = {{"Slides", "Spiral slide"}};
    d.colour = QColor(200, 60, 40);
    return d;
}

StudyDesign meadow()
{
    StudyDesign d;
    d.id = "1002";
    d.title = "Meadow\nCommons\nPark";
    d.type = "Featured";
    d.ages = "2-5yr~5-12yr";
    d.city = d.state = d.country = QString();
    d.media = {"video"};
    d.colour = QColor(40, 160, 80);
    return d;
}

StudyDesign pine()
{
    StudyDesign d;
    d.id = "1003";
    d.title = "Pine Grove";
    d.ages = "6-23mo";
    d.state = QString();
    d.shareUrl = "http://share.example/1003";
    d.related = 2;
    d.colour = QColor(60, 60, 200);
    return d;
}

StudyDesign brokenPicture()
{
    StudyDesign d;
    d.id = "1004";
    d.title = "Lost Picture";
    d.photo = false;
    return d;
}

QColor pixel(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

bool near(QColor a, QColor b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class TestCaseStudyPanel : public QObject
{
    Q_OBJECT

    std::unique_ptr<StudyFixture> _fixture;
    ManualAnimationDriver *_animation = nullptr;
    CaseStudyPanel *_panel = nullptr;
    QList<StudyDesign> _designs;

    void settle(int ms = 1200) { _animation->advanceBy(ms); }

    // Opens a design as a list screen does and waits for its photograph.
    bool open(const QString &id, uint index, bool transition = false)
    {
        QSignalSpy shown(_panel, &CaseStudyPanel::backgroundShown);
        if (!StudyFixture::load(id, index, transition))
            return false;
        if (shown.isEmpty() && !shown.wait(10000))
            return false;
        settle();
        return _panel->backgroundDesignId() == id;
    }

    void tap(QGraphicsItem *item)
    {
        QGraphicsView *view = _fixture->stage()->createView();
        const QPoint at = view->mapFromScene(item->mapToScene(item->boundingRect().center()));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

private slots:
    void initTestCase() { _animation = new ManualAnimationDriver(this); }

    void init()
    {
        _fixture = std::make_unique<StudyFixture>();
        _designs = {harbour(), meadow(), pine(), brokenPicture()};
        _fixture->makeCatalogue(_designs, {{"Red", "CC2222"}});
        QVERIFY(_fixture->openDatabase());
        DataStore::set("caseStudiesSwipeGroupAll", StudyFixture::rows(_designs.mid(0, 3)));
        _panel = new CaseStudyPanel;
        _panel->setParentItem(_fixture->stage()->root());
        QVERIFY(_panel->isSetUp());
    }

    void cleanup()
    {
        delete _panel;
        _panel = nullptr;
        _fixture.reset();
    }

    void setUpStartsAtHomeWithHiddenTitles()
    {
        QCOMPARE(_panel->subState(), Constants::STUDY_HOME);
        QVERIFY(!_panel->titleLayer()->isVisible() || _panel->titleLayer()->opacity() < 1);
        QCOMPARE(_panel->barKeys(), QStringList({"home", "details"}));
        QCOMPARE(_panel->footerLayer()->frostedRegion(), QRect(0, 720, 1024, 768));
        QCOMPARE(_panel->next_btn()->x(), 974.0);
        QCOMPARE(static_cast<CaseStudyButton *>(_panel->sectionButton("home"))->active(), true);
        // The bar's right edge stands 20 from the content edge.
        QCOMPARE(_panel->nav_pane()->x() + _panel->nav_pane()->width(),
                 qreal(Constants::SCREEN_WIDTH - 20));
    }

    void designFillsTitlesAndFooter()
    {
        QVERIFY(open("1001", 0));
        QCOMPARE(_panel->park_name_upper_txt()->text(), QString("Harbour & Hill Park"));
        QCOMPARE(_panel->park_location_upper_txt()->text(), QString("Lakeside, Ontario"));
        QCOMPARE(_panel->park_location_upper_txt()->y(),
                 _panel->park_name_upper_txt()->y() +
                     _panel->park_name_upper_txt()->measuredHeight());
        QCOMPARE(_panel->park_name_lower_txt()->text(), QString("Harbour & Hill Park"));
        QCOMPARE(_panel->titleLayer()->opacity(), 1.0);
        QCOMPARE(_panel->park_name_lower_txt()->isVisible(), false);
        QCOMPARE(_panel->contentLayer()->isVisible(), false);
        QCOMPARE(_panel->prev_btn()->opacity(), 1.0);
    }

    void titleWithLineBreaksOnOneLineInFooter()
    {
        QVERIFY(open("1002", 1));
        QCOMPARE(_panel->park_name_upper_txt()->text(), QString("Meadow\nCommons\nPark"));
        QCOMPARE(_panel->park_name_lower_txt()->text(), QString("Meadow Commons Park"));
    }

    void titleFrostBox_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("withLocation");
        QTest::newRow("with location") << "1001" << true;
        QTest::newRow("without location") << "1002" << false;
    }
    void titleFrostBox()
    {
        QFETCH(QString, id);
        QFETCH(bool, withLocation);
        QVERIFY(open(id, 0));
        CaseStudyText *title = _panel->park_name_upper_txt();
        CaseStudyText *location = _panel->park_location_upper_txt();
        QCOMPARE(location->text().isEmpty(), !withLocation);
        const int h = withLocation ? int(location->y()) : int(title->y() + 10);
        const int w = int(std::max(title->measuredWidth(), location->measuredWidth()) + 40);
        QCOMPARE(_panel->titleLayer()->frostedRegion(), QRect(20, 30, w, h));
        QCOMPARE(_panel->contentLayer()->frostedRegion(), QRect(0, 0, 1024, 768));
    }

    void ageIcons_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("states");
        QTest::newRow("two age codes") << "1001" << QStringList{"2-5yr", "5-12yr"};
        QTest::newRow("featured shows one mark") << "1002" << QStringList{"featured"};
        QTest::newRow("one code") << "1003" << QStringList{"6-23mo"};
    }
    void ageIcons()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, states);
        QVERIFY(open(id, 0));
        QStringList shown;
        for (AgeIcon *icon : _panel->ageIcons()) {
            shown << icon->state();
            QCOMPARE(icon->mapRectToParent(icon->boundingRect()).size(), QSizeF(32, 32));
        }
        QCOMPARE(shown, states);
        const qreal offset = _panel->park_name_lower_txt()->x() - _panel->icons_hbox()->x();
        QCOMPARE(offset, qreal(42 * states.size()));
        QCOMPARE(_panel->park_location_lower_txt()->x(), _panel->park_name_lower_txt()->x());
    }

    void sectionButtons_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("bar");
        // Gallery, videos and related have no views in this build: their buttons stay out.
        QTest::newRow("components and share")
            << "1001" << QStringList{"home", "details", "components", "share"};
        QTest::newRow("no share address") << "1002" << QStringList{"home", "details"};
        QTest::newRow("related only, shared") << "1003" << QStringList{"home", "details", "share"};
    }
    void sectionButtons()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, bar);
        QVERIFY(open(id, 0));
        QCOMPARE(_panel->barKeys(), bar);
        // Buttons close up against the right padding, in table order.
        qreal right = _panel->nav_pane()->width() - 25;
        for (int i = int(bar.size()) - 1; i >= 0; --i) {
            StudyIconButton *b = _panel->sectionButton(bar.at(i));
            QCOMPARE(b->x() + b->boundingRect().width(), right);
            right = b->x() - 20;
        }
        for (const QString &key : CaseStudyPanel::sectionKeys())
            QCOMPARE(_panel->sectionButton(key)->isVisible(), bar.contains(key));
    }

    void disclaimerAndLogo_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("disclaimer");
        QTest::newRow("with disclaimer") << "1001" << true;
        QTest::newRow("without disclaimer") << "1003" << false;
    }
    void disclaimerAndLogo()
    {
        QFETCH(QString, id);
        QFETCH(bool, disclaimer);
        QVERIFY(open(id, 0));
        QCOMPARE(_panel->hasDisclaimer(), disclaimer);
        const qreal background = _panel->disclaimerBackground()->height();
        PictureButton *logo = _panel->orv_logo_mc();
        QCOMPARE(logo->x(), 1024 - logo->width() - 10);
        if (disclaimer) {
            QCOMPARE(background, _panel->disclaimer_txt()->measuredHeight() + 8);
            QCOMPARE(_panel->disclaimer()->y(), 4 - background);
            QCOMPARE(_panel->disclaimer()->opacity(), 1.0);
            QCOMPARE(logo->y(), 720 - background - logo->height() - 10);
        } else {
            QCOMPARE(background, 0.0);
            QCOMPARE(logo->y(), 720 - logo->height() - 10);
            QVERIFY(!_panel->disclaimer()->isVisible());
        }
        QCOMPARE(_panel->disclaimerBackground()->width(), 1024.0);
        QCOMPARE(_panel->disclaimer_txt()->wrapWidth(), qreal(Constants::SCREEN_WIDTH - 50));
    }

    void photographScaledCentredAndFrosted()
    {
        QVERIFY(open("1001", 0));
        CaseStudyBackground *bg = _panel->background();
        QCOMPARE(bg->bitmap().size(), QSize(1024, 811));
        QCOMPARE(bg->pos(), QPointF(55, -21.5));
        // The photograph fills the bitmap: no white margin at the right or bottom edge.
        QVERIFY(!near(pixel(bg->bitmap(), 1020, 400), Qt::white, 30));
        QVERIFY(!near(pixel(bg->bitmap(), 500, 808), Qt::white, 30));
        QVERIFY(near(pixel(bg->bitmap(), 500, 400), QColor(200, 60, 40), 60));
        // One blur for three layers, under the photograph's address.
        QVERIFY(GlassFroster::sharedId().endsWith("1001/bg.jpg"));
        QVERIFY(_panel->backgroundTakesTaps());
    }

    void noCrossFadeWhenOpenedFromAList()
    {
        QVERIFY(open("1001", 0));
        QSignalSpy designs(_panel, &CaseStudyPanel::designShown);
        PlaygroundData::loadPlaygroundData("1003", 2);
        QVERIFY(designs.wait(10000));
        // Until the photograph arrives the background is black, without a snapshot.
        QCOMPARE(pixel(_panel->background()->bitmap(), 500, 400), QColor(Qt::black));
        QVERIFY(!_panel->isSnapshotOnScreen());
        QVERIFY(!_panel->snapshot()->isVisible());
        QSignalSpy shown(_panel, &CaseStudyPanel::backgroundShown);
        QVERIFY(shown.wait(10000));
        QVERIFY(!_panel->isSnapshotOnScreen());
    }

    void paging_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedIndex");
        QTest::newRow("next") << 0 << 1 << "1002" << 1;
        QTest::newRow("previous from the first wraps to the last") << 0 << -1 << "1003" << 2;
        QTest::newRow("next from the last wraps to the first") << 2 << 1 << "1001" << 0;
    }
    void paging()
    {
        QFETCH(int, from);
        QFETCH(int, step);
        QFETCH(QString, expected);
        QFETCH(int, expectedIndex);
        const QString start = _designs.at(from).id;
        QVERIFY(open(start, uint(from)));
        const QImage before = _panel->background()->bitmap().copy();

        QSignalSpy shown(_panel, &CaseStudyPanel::backgroundShown);
        tap(step > 0 ? _panel->next_btn() : _panel->prev_btn());
        // The old screen stays on top, opaque, until the next photograph is there.
        QVERIFY(_panel->isSnapshotOnScreen());
        QCOMPARE(_panel->snapshot()->opacity(), 1.0);
        QVERIFY(_panel->snapshot()->zValue() > _panel->contentHost()->zValue());
        QVERIFY(_panel->next_btn()->zValue() > _panel->snapshot()->zValue());
        QVERIFY(near(pixel(_panel->snapshot()->bitmap(), 500, 400),
                     pixel(before, 500 - 55, int(400 + 21.5))));

        QVERIFY(shown.wait(10000));
        QCOMPARE(PlaygroundData::design_id(), expected);
        QCOMPARE(PlaygroundData::index(), uint(expectedIndex));
        QVERIFY(PlaygroundData::useTransition());
        settle(500);
        QVERIFY(_panel->isSnapshotOnScreen());
        QVERIFY(_panel->snapshot()->opacity() < 1.0);
        settle(700);
        QVERIFY(!_panel->isSnapshotOnScreen());
        QVERIFY(!_panel->snapshot()->isVisible());
    }

    void swipesPage_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<QString>("expected");
        QTest::newRow("towards the left: next") << -200 << "1002";
        QTest::newRow("towards the right: previous") << 200 << "1003";
    }
    void swipesPage()
    {
        QFETCH(int, dx);
        QFETCH(QString, expected);
        QVERIFY(open("1001", 0));
        // Swipes work outside home too.
        tap(_panel->sectionButton("details"));
        settle(600);
        QCOMPARE(_panel->subState(), Constants::STUDY_DETAILS);
        QGraphicsView *view = _fixture->stage()->createView();
        // Below the frosted content region, on the photograph.
        const QPoint from(500, 700);
        QSignalSpy shown(_panel, &CaseStudyPanel::backgroundShown);
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(view->viewport(), from + QPoint(dx / 2, 2));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, from + QPoint(dx, 4));
        QVERIFY(shown.wait(10000));
        QCOMPARE(PlaygroundData::design_id(), expected);
        QCOMPARE(_panel->subState(), Constants::STUDY_HOME);
    }

    void groupOfOneReloadsWithTransition()
    {
        DataStore::set("caseStudiesSwipeGroupAll", StudyFixture::rows({pine()}));
        QVERIFY(open("1003", 0));
        QSignalSpy shown(_panel, &CaseStudyPanel::backgroundShown);
        _panel->page(1);
        QVERIFY(_panel->isSnapshotOnScreen());
        QVERIFY(shown.wait(10000));
        QCOMPARE(PlaygroundData::design_id(), QString("1003"));
        QVERIFY(PlaygroundData::useTransition());
        _panel->page(-1);
        QVERIFY(shown.wait(10000));
        QCOMPARE(shown.size(), 2);
        QCOMPARE(PlaygroundData::index(), 0u);
    }

    void pagingWithoutAGroupDoesNothing_data()
    {
        QTest::addColumn<QVariant>("group");
        QTest::newRow("empty list") << QVariant(QVariantList());
        QTest::newRow("absent") << QVariant();
    }
    void pagingWithoutAGroupDoesNothing()
    {
        QFETCH(QVariant, group);
        DataStore::set("caseStudiesSwipeGroupAll", group);
        DataStore::set("caseStudiesGroup", QString("all"));
        QVERIFY(open("1001", 0));
        QVERIFY(_panel->resultGroup().isEmpty());
        _panel->page(1);
        _panel->page(-1);
        QVERIFY(!PlaygroundData::isLoading());
        QVERIFY(!_panel->isSnapshotOnScreen());
        QCOMPARE(PlaygroundData::design_id(), QString("1001"));
    }

    void resultGroupFollowsTheListScreen()
    {
        DataStore::set("caseStudiesSwipeGroupSearch", StudyFixture::rows({pine(), harbour()}));
        DataStore::set("caseStudiesGroup", QString("search"));
        QVERIFY(open("1003", 0));
        QCOMPARE(_panel->resultGroup().size(), 2);
        // An unknown name keeps the group chosen before.
        DataStore::set("caseStudiesGroup", QString("elsewhere"));
        QVERIFY(open("1001", 1));
        QCOMPARE(_panel->resultGroup().size(), 2);
        QSignalSpy shown(_panel, &CaseStudyPanel::backgroundShown);
        _panel->page(1);
        QVERIFY(shown.wait(10000));
        QCOMPARE(PlaygroundData::design_id(), QString("1003"));
    }

    void failedPhotographLiftsTheSnapshot()
    {
        DataStore::set("caseStudiesSwipeGroupAll",
                       StudyFixture::rows({harbour(), brokenPicture()}));
        QVERIFY(open("1001", 0));
        QSignalSpy shown(_panel, &CaseStudyPanel::backgroundShown);
        _panel->page(1);
        QVERIFY(shown.wait(10000));
        QCOMPARE(shown.first().first().toString(), QString("1004"));
        settle();
        // The previous design's picture is gone; the design stands on a dark background.
        QVERIFY(!_panel->isSnapshotOnScreen());
        const QColor bg = pixel(_panel->background()->bitmap(), 500, 400);
        QVERIFY(bg.lightness() < 60);
        QVERIFY(!near(bg, QColor(200, 60, 40), 40));
        QCOMPARE(GlassFroster::sharedId(), CaseStudyPanel::NO_PICTURE_ID);
        QCOMPARE(_panel->park_name_upper_txt()->text(), QString("Lost Picture"));
        QVERIFY(_panel->backgroundTakesTaps());
    }

    void viewRegionAndScrolling_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QSize>("clip");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("small") << QSizeF(660, 300) << QSize(660, 300) << false;
        QTest::newRow("645 high is clipped, no scrolling")
            << QSizeF(720, 645) << QSize(720, 640) << false;
        QTest::newRow("646 high scrolls") << QSizeF(720, 646) << QSize(720, 640) << true;
    }
    void viewRegionAndScrolling()
    {
        QFETCH(QSizeF, size);
        QFETCH(QSize, clip);
        QFETCH(bool, scrolls);
        auto *view = new SizedView(size);
        _panel->setView(CaseStudyPanel::DETAILS, view);
        QVERIFY(open("1001", 0));
        tap(_panel->sectionButton("details"));
        QCOMPARE(_panel->subState(), Constants::STUDY_DETAILS);
        settle(260);
        QCOMPARE(_panel->currentView(), view);
        QCOMPARE(view->activations, 1);
        QCOMPARE(view->parentItem(), _panel->contentHost());
        QCOMPARE(view->x(), 55.0);
        const QPoint at = G::hostPosition(clip);
        QCOMPARE(_panel->contentHost()->pos(), QPointF(at));
        QCOMPARE(_panel->contentHost()->maskRect(), QRectF(QPointF(55, 0), QSizeF(clip)));
        QCOMPARE(_panel->scroller()->isActive(), scrolls);
        // The frost arrives at the view's size, then the view fades in.
        QCOMPARE(_panel->contentLayer()->frostedRegion(), QRect(at, clip));
        settle(600);
        QCOMPARE(_panel->contentLayer()->maskRect(), QRectF(QRect(at, clip)));
        QCOMPARE(_panel->contentLayer()->opacity(), 1.0);
        QCOMPARE(view->opacity(), 1.0);
        QVERIFY(!_panel->prev_btn()->isVisible());
        QVERIFY(!_panel->park_name_upper_txt()->isVisible());
        QCOMPARE(_panel->park_name_lower_txt()->opacity(), 1.0);
    }

    void viewResizeRefitsTheRegion()
    {
        auto *view = new SizedView(QSizeF(660, 200));
        _panel->setView(CaseStudyPanel::DETAILS, view);
        QVERIFY(open("1001", 0));
        tap(_panel->sectionButton("details"));
        settle(900);
        QVERIFY(!_panel->scroller()->isActive());
        view->grow(QSizeF(660, 900));
        const QPoint at = G::hostPosition(QSize(660, 640));
        QCOMPARE(_panel->contentHost()->pos(), QPointF(at));
        QCOMPARE(_panel->clipArea()->size(), QSizeF(660, 640));
        QVERIFY(_panel->scroller()->isActive());
        settle(300);
        QCOMPARE(_panel->contentLayer()->maskRect(), QRectF(QRect(at, QSize(660, 640))));
    }

    void homeDuringTheFadeLeavesTheHostEmpty()
    {
        auto *view = new SizedView(QSizeF(660, 300));
        _panel->setView(CaseStudyPanel::DETAILS, view);
        QVERIFY(open("1001", 0));
        tap(_panel->sectionButton("details"));
        settle(100);
        tap(_panel->sectionButton("home"));
        settle(600);
        QCOMPARE(_panel->subState(), Constants::STUDY_HOME);
        QVERIFY(!_panel->currentView());
        QVERIFY(!view->parentItem());
        QCOMPARE(view->activations, 0);
        QCOMPARE(_panel->contentLayer()->frostedRegion(), QRect(0, 0, 1024, 768));
        QVERIFY(!_panel->contentLayer()->isVisible());
        QCOMPARE(_panel->prev_btn()->opacity(), 1.0);
    }

    void anotherSectionDuringTheFadeShowsOnlyThatOne()
    {
        auto *details = new SizedView(QSizeF(660, 300));
        auto *components = new SizedView(QSizeF(720, 400));
        _panel->setView(CaseStudyPanel::DETAILS, details);
        _panel->setView(CaseStudyPanel::COMPONENTS, components);
        QVERIFY(open("1001", 0));
        tap(_panel->sectionButton("details"));
        settle(100);
        tap(_panel->sectionButton("components"));
        settle(900);
        QCOMPARE(_panel->currentView(), components);
        QCOMPARE(details->activations, 0);
        QVERIFY(!details->parentItem());
        QCOMPARE(_panel->contentLayer()->frostedRegion(),
                 QRect(G::hostPosition(QSize(720, 400)), QSize(720, 400)));
    }

    void sectionAfterQuickHomeKeepsItsGlass()
    {
        auto *view = new SizedView(QSizeF(660, 300));
        _panel->setView(CaseStudyPanel::DETAILS, view);
        QVERIFY(open("1001", 0));
        tap(_panel->sectionButton("details"));
        settle(900);
        tap(_panel->sectionButton("home"));
        settle(150);
        tap(_panel->sectionButton("details"));
        settle(1000);
        QCOMPARE(_panel->currentView(), view);
        QVERIFY(_panel->contentLayer()->isVisible());
        QCOMPARE(_panel->contentLayer()->opacity(), 1.0);
    }

    void tappingTheCurrentSectionAgainChangesNothing()
    {
        auto *view = new SizedView(QSizeF(660, 300));
        _panel->setView(CaseStudyPanel::DETAILS, view);
        QVERIFY(open("1001", 0));
        tap(_panel->sectionButton("details"));
        settle(900);
        tap(_panel->sectionButton("details"));
        settle(900);
        QCOMPARE(view->activations, 1);
        QCOMPARE(_panel->currentView(), view);
        QCOMPARE(view->opacity(), 1.0);
        // At home, home again only brings the paging buttons back.
        tap(_panel->sectionButton("home"));
        settle(900);
        Tween::fadeOut(_panel->prev_btn(), 0);
        tap(_panel->sectionButton("home"));
        settle(600);
        QCOMPARE(_panel->subState(), Constants::STUDY_HOME);
        QCOMPARE(_panel->prev_btn()->opacity(), 1.0);
    }

    void tapOnThePhotographReturnsHome()
    {
        auto *view = new SizedView(QSizeF(400, 200));
        _panel->setView(CaseStudyPanel::DETAILS, view);
        QVERIFY(open("1001", 0));
        tap(_panel->sectionButton("details"));
        settle(900);
        QGraphicsView *gv = _fixture->stage()->createView();
        QTest::mouseClick(gv->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
        QCOMPARE(_panel->subState(), Constants::STUDY_HOME);
        // A tap on the view itself stays in the view.
        tap(_panel->sectionButton("details"));
        settle(900);
        tap(view);
        QCOMPARE(_panel->subState(), Constants::STUDY_DETAILS);
    }

    void scrollingSwitchesTheViewsTouchesOff()
    {
        auto *view = new SizedView(QSizeF(720, 1400));
        auto *button = new PictureButton("detail/ipema_logo.svg", QSize(), view);
        button->setTappable(true);
        button->setPos(300, 200);
        QSignalSpy taps(button, &PictureButton::clicked);
        _panel->setView(CaseStudyPanel::DETAILS, view);
        QVERIFY(open("1001", 0));
        tap(_panel->sectionButton("details"));
        settle(900);
        QVERIFY(_panel->scroller()->isActive());
        tap(button);
        QCOMPARE(taps.size(), 1);

        // A drag that starts on the button scrolls the view and is no tap.
        QGraphicsView *gv = _fixture->stage()->createView();
        const QPointF start = gv->mapFromScene(button->mapToScene(button->boundingRect().center()));
        ScriptCommands::press(gv, start);
        for (int i = 1; i <= 10; ++i)
            ScriptCommands::moveTo(gv, start - QPointF(0, 15 * i));
        QVERIFY(_panel->scroller()->isScrolling());
        QVERIFY(!view->childrenTakeTouches());
        ScriptCommands::release(gv, start - QPointF(0, 150));
        QCOMPARE(taps.size(), 1);
        QVERIFY(view->y() < -100);
        for (int i = 0; i < 60 && _panel->scroller()->isScrolling(); ++i)
            _fixture->stage()->advanceFrame();
        QVERIFY(view->childrenTakeTouches());
    }

    void designChangeEndsAtHome()
    {
        QVERIFY(open("1001", 0));
        tap(_panel->sectionButton("details"));
        settle(900);
        QVERIFY(_panel->currentView());
        QVERIFY(open("1003", 2));
        QCOMPARE(_panel->subState(), Constants::STUDY_HOME);
        QVERIFY(!_panel->currentView());
        QCOMPARE(static_cast<CaseStudyButton *>(_panel->sectionButton("home"))->active(), true);
        QCOMPARE(static_cast<CaseStudyButton *>(_panel->sectionButton("details"))->active(), false);
    }

    void shareComposesTheEncodedMail()
    {
        QVERIFY(open("1001", 0));
        SystemServices::instance()->clearOpened();
        tap(_panel->sectionButton("share"));
        QCOMPARE(SystemServices::instance()->opened().size(), 1);
        const QUrl url = SystemServices::instance()->opened().first();
        const QString expected =
            CaseStudyShare::mailtoLink("Harbour & Hill Park", harbour().shareUrl, true);
        QCOMPARE(QString::fromLatin1(url.toEncoded()), expected);
        QVERIFY(expected.contains("Harbour%20%26%20Hill%20Park"));
        QVERIFY(expected.contains("%3Fid%3D1001%26lang%3Den%23top"));
        QCOMPARE(_panel->subState(), Constants::STUDY_HOME);
    }

    void scriptCommands()
    {
        CaseStudyScript::setPanel(_panel);
        CaseStudyScript::registerCommands();
        QGraphicsView *gv = _fixture->stage()->createView();
        const auto run = [gv](const QStringList &lines) {
            DemoScript script(nullptr, gv);
            script.setLines(lines);
            QSignalSpy finished(&script, &DemoScript::finished);
            script.start();
            [&] { QVERIFY(finished.wait(15000)); }();
            return finished.isEmpty() ? -1 : finished.first().first().toInt();
        };
        // Opened with its index in the current list, as its tile would.
        QCOMPARE(run({"open 1003", "section details"}), 0);
        QCOMPARE(PlaygroundData::design_id(), QString("1003"));
        QCOMPARE(PlaygroundData::index(), 2u);
        QVERIFY(!PlaygroundData::useTransition());
        QCOMPARE(_panel->subState(), Constants::STUDY_DETAILS);
        QCOMPARE(run({"open @1"}), 0);
        QCOMPARE(PlaygroundData::design_id(), QString("1002"));
        QCOMPARE(PlaygroundData::index(), 1u);
        QCOMPARE(run({"open @3"}), 2);
        QCOMPARE(run({"open 1003", "section details"}), 0);
        QCOMPARE(run({"section gallery"}), 2);
        QCOMPARE(run({"open 1004"}), 2);
        QCOMPARE(run({"section nowhere"}), 2);
        SystemServices::instance()->clearOpened();
        QCOMPARE(run({"section share"}), 0);
        QCOMPARE(SystemServices::instance()->opened().size(), 1);
        CaseStudyScript::setPanel(nullptr);
    }

    void sectionButtonsTint()
    {
        QVERIFY(open("1001", 0));
        auto *home = static_cast<CaseStudyButton *>(_panel->sectionButton("home"));
        auto *details = static_cast<CaseStudyButton *>(_panel->sectionButton("details"));
        QCOMPARE(home->tint(), QColor(0x59, 0x59, 0x59));
        QCOMPARE(details->tint(), QColor(0x93, 0x93, 0x93));
        details->setActive();
        settle(300);
        QCOMPARE(details->tint(), QColor(0x59, 0x59, 0x59));
        QCOMPARE(home->tint(), QColor(0x93, 0x93, 0x93));
        QVERIFY(!home->active());
        QCOMPARE(CaseStudyButton::activeButton(), details);
        QCOMPARE(_panel->sectionButton("share")->tint(), QColor(0x93, 0x93, 0x93));
    }
};

QTEST_MAIN(TestCaseStudyPanel)
#include "tst_casestudypanel.moc"
