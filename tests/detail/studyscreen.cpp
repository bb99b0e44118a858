/*
 * Builds the designs the case-study tests share and runs the real panel over them on a fixture's
 * stage. Construction goes from catalogue to database to swipe list to panel, and isReady() tells
 * whether that worked. After that open() loads a design and waits for its background, settle()
 * moves the manual animation driver on, and tap() sends a mouse click through a view.
 */
#include "studyscreen.h"

#include "core/datastore.h"
#include "detail/casestudybackdrop.h"
#include "detail/casestudypanel.h"
#include "platform/stage.h"
#include "toolkit/manualanimationdriver.h"

#include <QGraphicsView>
#include <QSignalSpy>
#include <QTest>

namespace StudyDesigns {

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

StudyDesign noDefaultPicture()
{
    StudyDesign d;
    d.id = "1005";
    d.title = "Unlisted Picture";
    d.defaultRow = false;
    return d;
}

QList<StudyDesign> all()
{
    return {harbour(), meadow(), pine(), brokenPicture(), noDefaultPicture()};
}

} // namespace StudyDesigns

StudyScreen::StudyScreen(ManualAnimationDriver *animation)
    : _fixture(std::make_unique<StudyFixture>()), _animation(animation)
{
    const QList<StudyDesign> designs = StudyDesigns::all();
    _fixture->makeCatalogue(designs, {{"Red", "CC2222"}});
    // Without a database the panel stays null and _ready false, so a test has to check isReady()
    // before it uses panel().
    if (!_fixture->openDatabase())
        return;
    DataStore::set("caseStudiesSwipeGroupAll", StudyFixture::rows(designs.mid(0, 3)));
    _panel = new CaseStudyPanel;
    _panel->setParentItem(_fixture->stage()->root());
    _ready = _panel->isSetUp();
}

StudyScreen::~StudyScreen()
{
    // The panel hangs on the stage's root item, so it goes while the fixture that supplies the
    // stage still exists.
    delete _panel;
    _fixture.reset();
}

void StudyScreen::settle(int ms)
{
    _animation->advanceBy(ms);
}

bool StudyScreen::open(const QString &id, uint index, bool transition)
{
    // The spy exists before the load, so a background shown during the call itself is counted;
    // waiting for that one afterwards would run into the 10 second limit.
    QSignalSpy shown(_panel, &CaseStudyPanel::backgroundShown);
    if (!StudyFixture::load(id, index, transition))
        return false;
    if (shown.isEmpty() && !shown.wait(10000))
        return false;
    settle();
    return _panel->backdrop()->shownDesignId() == id;
}

void StudyScreen::tap(QGraphicsItem *item)
{
    QGraphicsView *view = _fixture->stage()->createView();
    // From the item's centre to scene to view coordinates, since mouseClick() takes a point in the
    // viewport.
    const QPoint at = view->mapFromScene(item->mapToScene(item->boundingRect().center()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

bool StudyScreen::near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}
