/*
 * Checks how the case-study panel fills itself from a design and how its controls react. Most
 * tests open a design of the fixture and compare titles, icons, buttons, frosted regions and the
 * photograph with positions worked out from neighbouring items, so the layout rules can be read
 * from the sums. Later tests tap the section buttons, catch the mail link that sharing opens, and
 * run script lines that open designs and sections. The screen is new for each test, but
 * SystemServices and the script's panel pointer are shared by the whole process, so tests using
 * them clear them themselves.
 */
#include "studyscreen.h"

#include "catalogue/ageicon.h"
#include "content/playgrounddata.h"
#include "content/playgrounddataevents.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "detail/casestudybackdrop.h"
#include "detail/casestudybackground.h"
#include "detail/casestudybutton.h"
#include "detail/casestudyfooter.h"
#include "detail/casestudygeometry.h"
#include "detail/casestudypanel.h"
#include "detail/casestudyscript.h"
#include "detail/casestudysections.h"
#include "detail/casestudyshare.h"
#include "detail/casestudystyle.h"
#include "detail/casestudytext.h"
#include "detail/casestudytitlebox.h"
#include "detail/casestudyviewhost.h"
#include "platform/stage.h"
#include "platform/systemservices.h"
#include "shell/demoscript.h"
#include "toolkit/filledrect.h"
#include "toolkit/glassfroster.h"
#include "toolkit/hbox.h"
#include "toolkit/manualanimationdriver.h"
#include "toolkit/picturebutton.h"

#include <QGraphicsView>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QVariantMap>
#include <memory>

// The case-study screen's set-up and design change: titles, age icons, section buttons,
// disclaimer and logo, the photograph, sharing and the script commands.
class TestCaseStudyPanel : public QObject
{
    Q_OBJECT

    ManualAnimationDriver *_animation = nullptr;
    // Destroyed in cleanup(), which takes the panel with it; nothing may keep _panel beyond that.
    std::unique_ptr<StudyScreen> _screen;
    CaseStudyPanel *_panel = nullptr;

    void settle(int ms = 1200) { _screen->settle(ms); }
    // Returns the result instead of checking it, so that the caller's QVERIFY reports the failing
    // line and leaves the test.
    bool open(const QString &id, uint index, bool transition = false)
    {
        return _screen->open(id, index, transition);
    }
    void tap(QGraphicsItem *item) { _screen->tap(item); }

private slots:
    // Created once and parented to the test object, so it is still there when the last screen
    // goes.
    void initTestCase() { _animation = new ManualAnimationDriver(this); }

    void init()
    {
        _screen = std::make_unique<StudyScreen>(_animation);
        QVERIFY(_screen->isReady());
        _panel = _screen->panel();
    }

    // The pointer goes first, then the screen it points into.
    void cleanup()
    {
        _panel = nullptr;
        _screen.reset();
    }

    // No design has been opened yet. The title layer may be hidden or just not opaque, and the bar
    // has only the two sections that do not depend on a design's content.
    void setUpStartsAtHomeWithHiddenTitles()
    {
        QCOMPARE(_panel->subState(), Constants::STUDY_HOME);
        QVERIFY(!_panel->backdrop()->titleLayer()->isVisible() ||
                _panel->backdrop()->titleLayer()->opacity() < 1);
        QCOMPARE(_panel->footer()->barKeys(), QStringList({"home", "details"}));
        QCOMPARE(_panel->backdrop()->footerLayer()->frostedRegion(), QRect(0, 720, 1024, 768));
        QCOMPARE(_panel->next_btn()->x(), 974.0);
        // sectionButton() returns the more general icon button, and active() needs the cast. The
        // cast is unchecked, so use it only for sections whose button really is a CaseStudyButton.
        QCOMPARE(static_cast<CaseStudyButton *>(_panel->footer()->sectionButton("home"))->active(),
                 true);
        // The bar's right edge stands 20 from the content edge.
        QCOMPARE(_panel->footer()->navPane()->x() + _panel->footer()->navPane()->width(),
                 qreal(Constants::SCREEN_WIDTH - 20));
    }

    void designFillsTitlesAndFooter()
    {
        QVERIFY(open("1001", 0));
        QCOMPARE(_panel->titles()->title()->text(), QString("Harbour & Hill Park"));
        QCOMPARE(_panel->titles()->location()->text(), QString("Lakeside, Ontario"));
        // The location hangs directly below the title, so a title of more lines pushes it down.
        QCOMPARE(_panel->titles()->location()->y(),
                 _panel->titles()->title()->y() + _panel->titles()->title()->measuredHeight());
        QCOMPARE(_panel->footer()->title()->text(), QString("Harbour & Hill Park"));
        QCOMPARE(_panel->backdrop()->titleLayer()->opacity(), 1.0);
        // The footer's title is already filled in but stays hidden at home, where the large title
        // shows the same words.
        QCOMPARE(_panel->footer()->title()->isVisible(), false);
        QCOMPARE(_panel->viewHost()->contentLayer()->isVisible(), false);
        QCOMPARE(_panel->prev_btn()->opacity(), 1.0);
    }

    // A title too wide for the screen is set smaller, down to the smallest size, and then
    // cut (each line of its own); a long location is cut; the box stays on the screen.
    void longTitlesFit_data()
    {
        // A cut row also expects the smaller size, because text is cut only once shrinking has
        // reached its limit.
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("smaller");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short") << "Harbour Park" << false << false;
        QTest::newRow("long: set smaller")
            << "Riverside Community Adventure Playground and Splash Pad" << true << false;
        // Twelve times 16 characters, less the trailing space, gives 191 characters on one line,
        // too wide even at the smallest size.
        QTest::newRow("very long: smallest size, then cut")
            << QString("Grand Adventure ").repeated(12).trimmed() << true << true;
        QTest::newRow("lines: only the long one cut")
            << "Short Line\n" + QString("Wide Horizon ").repeated(12).trimmed() << true << true;
    }
    void longTitlesFit()
    {
        QFETCH(QString, title);
        QFETCH(bool, smaller);
        QFETCH(bool, cut);
        QVERIFY(open("1001", 0));
        const QString location = QString("Far Away County, ").repeated(10);
        // Sets the texts directly, so the lengths do not depend on what the fixture's designs
        // contain.
        _panel->titles()->setTitle(title, location);
        CaseStudyText *shown = _panel->titles()->title();
        const qreal room = CaseStudyTitleBox::maxTextWidth();
        // One pixel is allowed for rounding in the text measurement. The message prints both
        // widths when the check fails.
        QVERIFY2(shown->measuredWidth() <= room + 1,
                 qPrintable(QString("%1 > %2").arg(shown->measuredWidth()).arg(room)));
        // Compares two truths: the size must be below the normal one exactly when the row says so,
        // so a short title that shrinks fails too.
        QCOMPARE(shown->pixelSize() < CaseStudyStyle::TITLE_PX, smaller);
        QVERIFY(shown->pixelSize() >= CaseStudyTitleBox::TITLE_MIN_PX);
        if (cut)
            QCOMPARE(shown->pixelSize(), qreal(CaseStudyTitleBox::TITLE_MIN_PX));
        // The characters actually drawn, which differ from the title given once it is cut; 0x2026
        // is the ellipsis that marks the cut.
        const QString drawn = shown->toPlainText();
        QCOMPARE(drawn.contains(QChar(0x2026)), cut);
        if (!cut)
            QCOMPARE(drawn, title);
        // Lines are cut one by one, so the short first line must come through whole beside a long
        // second one.
        if (title.contains('\n'))
            QCOMPARE(drawn.split('\n').first(), title.split('\n').first());
        QVERIFY(_panel->titles()->location()->measuredWidth() <= room + 1);
        QVERIFY(_panel->titles()->location()->toPlainText().endsWith(QChar(0x2026)));
        QCOMPARE(_panel->titles()->location()->y(), shown->y() + shown->measuredHeight());
        const QRect box = _panel->backdrop()->titleLayer()->frostedRegion();
        // The region is measured from the sidebar's right edge, so the sidebar's width is added to
        // reach screen coordinates. The box must end at 1004 or before, 20 from the screen's edge.
        QVERIFY(CaseStudyGeometry::SIDEBAR + box.x() + box.width() <= 1024 - 20);
    }

    // The large title keeps its line breaks, while the footer has a single line and replaces them
    // with spaces.
    void titleWithLineBreaksOnOneLineInFooter()
    {
        QVERIFY(open("1002", 1));
        QCOMPARE(_panel->titles()->title()->text(), QString("Meadow\nCommons\nPark"));
        QCOMPARE(_panel->footer()->title()->text(), QString("Meadow Commons Park"));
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
        CaseStudyText *title = _panel->titles()->title();
        CaseStudyText *location = _panel->titles()->location();
        // Checks that the fixture matches the row before the flag is used to choose the expected
        // height.
        QCOMPARE(location->text().isEmpty(), !withLocation);
        // With a location the height is the location's y; without one it is the title's y plus 10.
        const int h = withLocation ? int(location->y()) : int(title->y() + 10);
        // The wider of the two texts decides: widths of 300 and 180 give a box of 340.
        const int w = int(std::max(title->measuredWidth(), location->measuredWidth()) + 40);
        QCOMPARE(_panel->backdrop()->titleLayer()->frostedRegion(), QRect(20, 30, w, h));
        // The content layer is frosted for the full screen whatever the title's size.
        QCOMPARE(_panel->viewHost()->contentLayer()->frostedRegion(), QRect(0, 0, 1024, 768));
    }

    void ageIcons_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("states");
        QTest::newRow("two age codes") << "1001" << QStringList{"2-5yr", "5-12yr"};
        // A featured design shows that one mark in place of its age marks.
        QTest::newRow("featured shows one mark") << "1002" << QStringList{"featured"};
        QTest::newRow("one code") << "1003" << QStringList{"6-23mo"};
    }
    void ageIcons()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, states);
        QVERIFY(open(id, 0));
        QStringList shown;
        for (AgeIcon *icon : _panel->footer()->ageIcons()) {
            shown << icon->state();
            // Mapped to the parent so that the icon's scale counts; its own bounding rectangle
            // would give the size before scaling.
            QCOMPARE(icon->mapRectToParent(icon->boundingRect()).size(), QSizeF(32, 32));
        }
        QCOMPARE(shown, states);
        const qreal offset = _panel->footer()->title()->x() - _panel->footer()->iconsBox()->x();
        // A mark takes 42, its 32 plus a gap of 10, so the text starts at 84 after two marks and
        // at 42 after one.
        QCOMPARE(offset, qreal(42 * states.size()));
        QCOMPARE(_panel->footer()->location()->x(), _panel->footer()->title()->x());
    }

    // The bar depends on the design's content: a section without any gets no button, and share
    // needs an address.
    void sectionButtons_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("bar");
        QTest::newRow("gallery, components and share")
            << "1001" << QStringList{"home", "details", "gallery", "components", "share"};
        // A design whose only medium is a video has both the gallery and the videos button.
        QTest::newRow("only a video, no share address")
            << "1002" << QStringList{"home", "details", "gallery", "videos"};
        QTest::newRow("related only, shared")
            << "1003" << QStringList{"home", "details", "related", "share"};
    }
    void sectionButtons()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, bar);
        QVERIFY(open(id, 0));
        QCOMPARE(_panel->footer()->barKeys(), bar);
        // Buttons close up against the right padding, in table order.
        qreal right = _panel->footer()->navPane()->width() - 25;
        // Walks from the last button to the first. In a bar 400 wide the last one must end at 375;
        // if it is 30 wide it starts at 345, and the one before it must end at 325.
        for (int i = int(bar.size()) - 1; i >= 0; --i) {
            StudyIconButton *b = _panel->footer()->sectionButton(bar.at(i));
            QCOMPARE(b->x() + b->boundingRect().width(), right);
            right = b->x() - 20;
        }
        // Goes through all known sections, not just the expected ones, so a button left visible
        // from elsewhere is caught.
        for (const QString &key : CaseStudySections::keys())
            QCOMPARE(_panel->footer()->sectionButton(key)->isVisible(), bar.contains(key));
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
        QCOMPARE(_panel->footer()->hasDisclaimer(), disclaimer);
        // The height is 0 without a disclaimer, which is why the logo's sum below needs no special
        // case for it.
        const qreal background = _panel->footer()->disclaimerBackground()->height();
        PictureButton *logo = _panel->orv_logo_mc();
        QCOMPARE(logo->x(), 1024 - logo->width() - 10);
        if (disclaimer) {
            QCOMPARE(background, _panel->footer()->disclaimerText()->measuredHeight() + 8);
            // The disclaimer grows upwards: text 32 high gives a background of 40 and a y of -36.
            QCOMPARE(_panel->footer()->disclaimer()->y(), 4 - background);
            QCOMPARE(_panel->footer()->disclaimer()->opacity(), 1.0);
            // The logo moves up by the disclaimer's height. With a background of 40 and a logo 50
            // high it stands at 720 - 40 - 50 - 10 = 620.
            QCOMPARE(logo->y(), 720 - background - logo->height() - 10);
        } else {
            QCOMPARE(background, 0.0);
            QCOMPARE(logo->y(), 720 - logo->height() - 10);
            QVERIFY(!_panel->footer()->disclaimer()->isVisible());
        }
        QCOMPARE(_panel->footer()->disclaimerBackground()->width(), 1024.0);
        QCOMPARE(_panel->footer()->disclaimerText()->wrapWidth(),
                 qreal(Constants::SCREEN_WIDTH - 50));
    }

    void photographScaledCentredAndFrosted()
    {
        QVERIFY(open("1001", 0));
        CaseStudyBackground *bg = _panel->backdrop()->background();
        // The scaled picture is 1024 wide and 811 high, 43 more than the screen's 768. Centring
        // splits that in two, hence the y of -21.5 below.
        QCOMPARE(bg->bitmap().size(), QSize(1024, 811));
        QCOMPARE(bg->pos(), QPointF(55, -21.5));
        // The photograph fills the bitmap: no white margin at the right or bottom edge.
        QVERIFY(!StudyScreen::near(StudyScreen::pixel(bg->bitmap(), 1020, 400), Qt::white, 30));
        QVERIFY(!StudyScreen::near(StudyScreen::pixel(bg->bitmap(), 500, 808), Qt::white, 30));
        QVERIFY(
            StudyScreen::near(StudyScreen::pixel(bg->bitmap(), 500, 400), QColor(200, 60, 40), 60));
        // One blur for three layers, under the photograph's address.
        QVERIFY(GlassFroster::sharedId().endsWith("1001/bg.jpg"));
        QVERIFY(_panel->backdrop()->takesTaps());
    }

    void designChangeEndsAtHome()
    {
        QVERIFY(open("1001", 0));
        tap(_panel->footer()->sectionButton("details"));
        settle(900);
        // Makes sure a section view really is open, or its absence after the next design would
        // prove nothing.
        QVERIFY(_panel->viewHost()->currentView());
        QVERIFY(open("1003", 2));
        QCOMPARE(_panel->subState(), Constants::STUDY_HOME);
        QVERIFY(!_panel->viewHost()->currentView());
        QCOMPARE(static_cast<CaseStudyButton *>(_panel->footer()->sectionButton("home"))->active(),
                 true);
        QCOMPARE(
            static_cast<CaseStudyButton *>(_panel->footer()->sectionButton("details"))->active(),
            false);
    }

    void shareComposesTheEncodedMail()
    {
        QVERIFY(open("1001", 0));
        // The list of opened addresses belongs to the process-wide instance, so entries of earlier
        // tests have to go before counting.
        SystemServices::instance()->clearOpened();
        tap(_panel->footer()->sectionButton("share"));
        QCOMPARE(SystemServices::instance()->opened().size(), 1);
        const QUrl url = SystemServices::instance()->opened().first();
        const QString expected = CaseStudyShare::mailtoLink("Harbour & Hill Park",
                                                            StudyDesigns::harbour().shareUrl, true);
        // Compared in encoded form, because decoding the address would hide a wrong escape.
        QCOMPARE(QString::fromLatin1(url.toEncoded()), expected);
        // A plain & would end the mail's field at that point, so the one in the title must travel
        // as %26. The shared address has its own ?, =, & and #, which need the same treatment.
        QVERIFY(expected.contains("Harbour%20%26%20Hill%20Park"));
        QVERIFY(expected.contains("%3Fid%3D1001%26lang%3Den%23top"));
        // Share acts without becoming the current section.
        QCOMPARE(_panel->subState(), Constants::STUDY_HOME);
    }

    void scriptCommands()
    {
        CaseStudyScript::setPanel(_panel);
        CaseStudyScript::registerCommands();
        QGraphicsView *gv = _screen->fixture().stage()->createView();
        // Runs the lines to their end and returns the script's exit code, or -1 if it did not
        // finish in time. The spy is made before start() so that an immediate end is not lost.
        const auto run = [gv](const QStringList &lines) {
            DemoScript script(nullptr, gv);
            script.setLines(lines);
            QSignalSpy finished(&script, &DemoScript::finished);
            script.start();
            // QVERIFY expands to a plain return, which a function returning int does not allow, so
            // it sits in a small lambda of its own that returns nothing.
            [&] { QVERIFY(finished.wait(15000)); }();
            return finished.isEmpty() ? -1 : finished.first().first().toInt();
        };
        // Opened with its index in the current list, as its tile would.
        QCOMPARE(run({"open 1003", "section details"}), 0);
        QCOMPARE(PlaygroundData::design_id(), QString("1003"));
        QCOMPARE(PlaygroundData::index(), 2u);
        QVERIFY(!PlaygroundData::useTransition());
        QCOMPARE(_panel->subState(), Constants::STUDY_DETAILS);
        // The @ form takes a position counted from 0, so @1 is the second design and @3 lies past
        // the end of a list of three.
        QCOMPARE(run({"open @1"}), 0);
        QCOMPARE(PlaygroundData::design_id(), QString("1002"));
        QCOMPARE(PlaygroundData::index(), 1u);
        QCOMPARE(run({"open @3"}), 2);
        // Goes back to 1003 because that design has no gallery, so the next command must fail with
        // 2.
        QCOMPARE(run({"open 1003", "section details"}), 0);
        QCOMPARE(run({"section gallery"}), 2);
        // The fixture knows 1004, but it is not in the current list, and the command opens only
        // from there.
        QCOMPARE(run({"open 1004"}), 2);
        QCOMPARE(run({"section nowhere"}), 2);
        SystemServices::instance()->clearOpened();
        QCOMPARE(run({"section share"}), 0);
        QCOMPARE(SystemServices::instance()->opened().size(), 1);
        // The script holds a plain pointer to the panel, which cleanup() is about to destroy.
        CaseStudyScript::setPanel(nullptr);
    }

    void scriptOpenEndsWhenTheDesignCannotBeOpened()
    {
        QVariantList group = StudyFixture::rows({StudyDesigns::harbour()});
        // The id is in the list, so the open command accepts it and the failure comes only from
        // the load. An id outside the list would be refused earlier and not reach the code tested
        // here.
        group << QVariantMap{{"design_id", "5555"}};
        DataStore::set("caseStudiesSwipeGroupAll", group);
        CaseStudyScript::setPanel(_panel);
        CaseStudyScript::registerCommands();
        QGraphicsView *gv = _screen->fixture().stage()->createView();
        // Starts "open ID" and returns once the command has asked for the design.
        const auto start = [gv](DemoScript &script, const QString &id) {
            script.setLines({"open " + id});
            script.start();
            // The id in DataStore shows that the request has gone out. A failure announced before
            // that would not meet a waiting command.
            QTRY_COMPARE(DataStore::getString("current_playground_id"), id);
        };

        // Another design's failure is none of the command's business.
        DemoScript opening(nullptr, gv);
        QSignalSpy opened(&opening, &DemoScript::finished);
        start(opening, "1001");
        // Sent while 1001 is still being opened; the script must go on waiting and end with 0.
        emit PlaygroundData::events()->loadFailed("9999", "there is no design 9999");
        QVERIFY(opened.wait(10000));
        QCOMPARE(opened.first().first().toInt(), 0);

        // Its own ends it at once with an error, not at the time-out.
        DemoScript failing(nullptr, gv);
        QSignalSpy failed(&failing, &DemoScript::finished);
        start(failing, "5555");
        // QTRY_COMPARE gives up after five seconds by default, so an ending that comes only with a
        // longer time-out fails here.
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toInt(), 2);
        CaseStudyScript::setPanel(nullptr);
    }

    void sectionButtonsTint()
    {
        QVERIFY(open("1001", 0));
        auto *home = static_cast<CaseStudyButton *>(_panel->footer()->sectionButton("home"));
        auto *details = static_cast<CaseStudyButton *>(_panel->footer()->sectionButton("details"));
        QCOMPARE(home->tint(), CaseStudyStyle::BUTTON_ACTIVE);
        QCOMPARE(details->tint(), CaseStudyStyle::BUTTON_IDLE);
        // Activating one button has to deactivate the other; nothing here tells home to switch
        // off.
        details->setActive();
        // The tint changes gradually, so it is compared only after the animation has had time to
        // end.
        settle(300);
        QCOMPARE(details->tint(), CaseStudyStyle::BUTTON_ACTIVE);
        QCOMPARE(home->tint(), CaseStudyStyle::BUTTON_IDLE);
        QVERIFY(!home->active());
        // The active button is kept for the class as a whole, not per panel, which is how a button
        // finds the one to switch off.
        QCOMPARE(CaseStudyButton::activeButton(), details);
        QCOMPARE(_panel->footer()->sectionButton("share")->tint(), CaseStudyStyle::BUTTON_IDLE);
    }
};

// QTEST_MAIN supplies main() with the application object that the graphics view and text items
// need before any test runs.
QTEST_MAIN(TestCaseStudyPanel)
#include "tst_casestudypanel.moc"
