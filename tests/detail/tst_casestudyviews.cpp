/*
 * Checks what the details and components views show for a small catalogue of designs, and the
 * helpers behind them for colours, grouping and lists. Every test starts from a new fixture with
 * its own database and logo picture; load() makes a design current and activate() then makes a
 * view read it, so the calls belong in that order. Results are read from the text of the fields
 * and from the children of the layout boxes, since a field can exist without being placed in a
 * box. Taps go through a real graphics view, and the addresses they open are collected by
 * SystemServices.
 */
#include "studyfixture.h"

#include "content/playgrounddata.h"
#include "core/datastore.h"
#include "detail/casestudyboldfield.h"
#include "detail/casestudycomponentspanel.h"
#include "detail/casestudydetailspanel.h"
#include "detail/casestudyfullfield.h"
#include "detail/casestudynarrowfield.h"
#include "detail/casestudytext.h"
#include "detail/colorswatch.h"
#include "platform/accessibleitem.h"
#include "platform/settings.h"
#include "platform/stage.h"
#include "platform/systemservices.h"
#include "toolkit/flowbox.h"
#include "toolkit/hbox.h"
#include "toolkit/picturebutton.h"
#include "toolkit/vbox.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// Compares what a reader sees rather than the markup: entities arrive as characters, and line
// breaks and list items as \n.
QString plain(const CaseStudyText *text)
{
    return text->toPlainText();
}

// The order of the children is the order of the layout, so comparing whole lists checks both which
// fields are present and their sequence.
QList<QGraphicsItem *> childrenOf(const LayoutContainer *box)
{
    return box->children();
}

} // namespace

class TestCaseStudyViews : public QObject
{
    Q_OBJECT

    std::unique_ptr<StudyFixture> _fixture;

    // Clicks the middle of the item through a view of the stage. The item therefore has to be in
    // the stage's scene and already laid out, or the click lands elsewhere.
    void tap(QGraphicsItem *item)
    {
        QGraphicsView *view = _fixture->stage()->createView();
        const QPoint at = view->mapFromScene(item->mapToScene(item->boundingRect().center()));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // Each design stands for a group of cases: 2001 has every field filled, 2002 falls back on its
    // type and has awkward colours, 2003 has a partner with an address, and 2004 has a partner
    // without one.
    static QList<StudyDesign> catalogue()
    {
        StudyDesign priced;
        priced.id = "2001";
        priced.title = "Priced Park";
        // Holds an entity and the separator ~ together: the field must show "Rope & Net" and
        // "Tower" on two lines.
        priced.systemType = "Rope &amp; Net~Tower";
        priced.ages = "2-5yr~5-12yr";
        priced.price = 125000;
        priced.ipemaCsa = "IPEMA";
        priced.story = "A long &ldquo;story&rdquo; about a park.";
        // The repeated Red must not give a third swatch.
        priced.palette = "Red~Dark Blue~Red";
        priced.minimumArea = "40 x 30 ft";
        priced.maxFallHeight = "8 ft";
        // Two records share the type Slides, so three records have to give two groups.
        priced.components = {
            {"Slides", "Spiral slide"}, {"Slides", "Wave slide"}, {"Climbers", "Rock wall"}};

        StudyDesign featured;
        featured.id = "2002";
        featured.title = "Signature Square";
        featured.type = "Featured";
        // With no system type the view shows the design's type, "Featured", instead. The price
        // below is set on purpose, to show that it is left out all the same.
        featured.systemType = QString();
        featured.ages = QString();
        featured.price = 90000;
        featured.ipemaCsa = "CSA";
        // Plum has no entry in the colour table and Teal Green has one that is not hexadecimal,
        // which covers both kinds of failure in one palette.
        featured.palette = "Plum~Teal Green";

        StudyDesign plainOne;
        plainOne.id = "2003";
        plainOne.title = "Plain Lot";
        plainOne.ipemaCsa = "ipema";
        plainOne.partnerLogo = "/app/2014/partners/logo.png";
        plainOne.partnerUrl = "https://partner.example/park";

        StudyDesign noPartnerUrl;
        noPartnerUrl.id = "2004";
        noPartnerUrl.title = "Quiet Corner";
        noPartnerUrl.ipemaCsa = "IPEMA/CSA";
        noPartnerUrl.partnerLogo = "/app/2014/partners/logo.png";
        return {priced, featured, plainOne, noPartnerUrl};
    }

    // The caller owns the view, although it hangs on the stage's root. It has to be deleted before
    // cleanup() drops the fixture, because a parent item deletes its children and the view would
    // then be deleted twice. The unique_ptr in each test sees to this by ending with the test.
    CaseStudyDetailsPanel *showDetails()
    {
        auto *view = new CaseStudyDetailsPanel;
        view->setParentItem(_fixture->stage()->root());
        view->setPos(100, 50);
        return view;
    }

private slots:
    // Fixes the default locale, so that a price formatted with it reads $125,000 whatever the
    // settings of the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void init()
    {
        _fixture = std::make_unique<StudyFixture>();
        // Plum is left out and Teal Green gets "zz", to match the palette of design 2002.
        _fixture->makeCatalogue(catalogue(),
                                {{"Red", "CC2222"}, {"Dark Blue", "1B2A80"}, {"Teal Green", "zz"}});
        QImage logo(120, 48, QImage::Format_ARGB32);
        logo.fill(QColor(250, 180, 40));
        // QImage::save() does not create folders and would return false, so the path has to exist
        // first.
        QDir().mkpath(
            QFileInfo(_fixture->packagedFile("/app/2014/partners/logo.png")).absolutePath());
        QVERIFY(logo.save(_fixture->packagedFile("/app/2014/partners/logo.png")));
        QVERIFY(_fixture->openDatabase());
        // The setting is reached through static calls and is not part of the fixture. Some tests
        // turn it on, so it is put back here before each one.
        DataStore::set("is_pricing_turned_on", false);
    }

    void cleanup() { _fixture.reset(); }

    // ---- details view --------------------------------------------------------------

    void detailsFields()
    {
        QVERIFY(StudyFixture::load("2001"));
        std::unique_ptr<CaseStudyDetailsPanel> view(showDetails());
        view->activate();
        QCOMPARE(plain(view->storyField()->content_txt()),
                 QString("A long \u201Cstory\u201D about a park."));
        QCOMPARE(plain(view->systemField()->heading_txt()), QString("Playsystem Type"));
        QCOMPARE(plain(view->systemField()->content_txt()), QString("Rope & Net\nTower"));
        QCOMPARE(plain(view->ageField()->content_txt()), QString("2-5 Years\n5-12 Years"));
        QCOMPARE(plain(view->priceField()->heading_txt()), QString("Approx. Price"));
        // The price is filled in and placed in the column even though pricing is off here; the
        // setting governs only whether the field is visible.
        QCOMPARE(plain(view->priceField()->content_txt()), QString("$125,000"));
        QCOMPARE(
            childrenOf(view->leftColumn()),
            (QList<QGraphicsItem *>{view->systemField(), view->ageField(), view->priceField()}));
        QCOMPARE(childrenOf(view->rightColumn()), QList<QGraphicsItem *>{view->ipemaLogo()});
        QCOMPARE(view->viewWidth(), 660.0);
        QCOMPARE(view->viewHeight(), view->contentBox()->height());
        // Content right below its heading, 4 higher than its text.
        CaseStudyNarrowField *age = view->ageField();
        QCOMPARE(age->content_txt()->y(),
                 age->heading_txt()->y() + age->heading_txt()->measuredHeight());
        // The field reports 4 more than its text measures, so a box that stacks fields leaves that
        // much room below the content.
        QCOMPARE(age->contentHeight(), age->content_txt()->measuredHeight() + 4);
    }

    void featuredWithoutSystemTypeHasNoPrice()
    {
        // Pricing is turned on so that the setting cannot be the reason for the missing price: the
        // design has one of 90000 and still gets no field.
        DataStore::set("is_pricing_turned_on", true);
        QVERIFY(StudyFixture::load("2002"));
        std::unique_ptr<CaseStudyDetailsPanel> view(showDetails());
        view->activate();
        QCOMPARE(plain(view->systemField()->content_txt()), QString("Featured"));
        QVERIFY(!childrenOf(view->leftColumn()).contains(view->priceField()));
        // Always there, even without ages.
        QVERIFY(childrenOf(view->leftColumn()).contains(view->ageField()));
        QCOMPARE(plain(view->ageField()->heading_txt()), QString("Age Range"));
        QCOMPARE(plain(view->ageField()->content_txt()), QString());
        QCOMPARE(childrenOf(view->rightColumn()), QList<QGraphicsItem *>{view->csaLogo()});
    }

    void noPriceWhenZero()
    {
        // Pricing is on here too, which leaves the design's missing price as the only reason for
        // the field to be absent.
        DataStore::set("is_pricing_turned_on", true);
        QVERIFY(StudyFixture::load("2003"));
        std::unique_ptr<CaseStudyDetailsPanel> view(showDetails());
        view->activate();
        QVERIFY(!childrenOf(view->leftColumn()).contains(view->priceField()));
    }

    void pricingSwitchedWhileShowing()
    {
        QVERIFY(StudyFixture::load("2001"));
        std::unique_ptr<CaseStudyDetailsPanel> view(showDetails());
        view->activate();
        // Off at first, as init() left it. The view is not activated again below, so it has to
        // follow the setting by itself.
        QVERIFY(!view->priceField()->isVisible());
        const qreal height = view->leftColumn()->height();
        DataStore::set("is_pricing_turned_on", true);
        QVERIFY(view->priceField()->isVisible());
        DataStore::set("is_pricing_turned_on", false);
        QVERIFY(!view->priceField()->isVisible());
        // Gives a queued layout the chance to run; otherwise the height could look unchanged
        // merely because it had not been worked out again.
        QCoreApplication::processEvents();
        // The hidden field keeps its place.
        QCOMPARE(view->leftColumn()->height(), height);
        // Switching the price changes the visibility only and does not build the fields again.
        QCOMPARE(view->buildCount(), 1);
    }

    void certificationLogos_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("logo");
        QTest::newRow("IPEMA") << "2001"
                               << "IPEMALogo";
        QTest::newRow("CSA") << "2002"
                             << "CSALogo";
        // The match is exact: "ipema" in lower case and the combined "IPEMA/CSA" select neither
        // logo.
        QTest::newRow("lower-case ipema") << "2003"
                                          << "";
        QTest::newRow("IPEMA/CSA") << "2004"
                                   << "";
    }
    void certificationLogos()
    {
        QFETCH(QString, id);
        QFETCH(QString, logo);
        QVERIFY(StudyFixture::load(id));
        std::unique_ptr<CaseStudyDetailsPanel> view(showDetails());
        view->activate();
        QStringList names;
        // Designs 2003 and 2004 also have a partner logo in this column, which is skipped so that
        // only certification logos are counted.
        for (QGraphicsItem *item : childrenOf(view->rightColumn()))
            if (auto *o = item->toGraphicsObject(); o && o->objectName() != "partner_logo")
                names << o->objectName();
        QCOMPARE(names, logo.isEmpty() ? QStringList() : QStringList{logo});
        if (logo.isEmpty())
            return;
        // The list of opened addresses lives in a single instance shared by the tests, so earlier
        // taps are removed before this one is counted.
        SystemServices::instance()->clearOpened();
        PictureButton *shown = logo == "IPEMALogo" ? view->ipemaLogo() : view->csaLogo();
        tap(shown);
        QCOMPARE(SystemServices::instance()->opened(),
                 QList<QUrl>{QUrl(Settings::current().certificationUrl)});
        // Named for assistive technology by where it leads.
        QCOMPARE(AccessibleItem::of(shown)->role(), QAccessible::Link);
        QCOMPARE(AccessibleItem::of(shown)->name(), QString("Certification body's web site"));
    }

    void partnerLogo_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("opens");
        QTest::newRow("with address") << "2003"
                                      << "https://partner.example/park";
        QTest::newRow("without address") << "2004"
                                         << "";
    }
    void partnerLogo()
    {
        QFETCH(QString, id);
        QFETCH(QString, opens);
        QVERIFY(StudyFixture::load(id));
        std::unique_ptr<CaseStudyDetailsPanel> view(showDetails());
        view->activate();
        // The partner logo may join the column only after activate() has returned, so the check is
        // repeated until it holds or the time runs out.
        QTRY_VERIFY(childrenOf(view->rightColumn()).contains(view->partnerLogo()));
        // The size of the picture that init() saved, which shows that the file itself was loaded
        // and not scaled.
        QCOMPARE(view->partnerLogo()->pixmap().size(), QSize(120, 48));
        QCOMPARE(AccessibleItem::of(view->partnerLogo())->name(), QString("Partner's web site"));
        // Lets a pending layout finish, because tap() works out the logo's position at the moment
        // of the call.
        QCoreApplication::processEvents();
        SystemServices::instance()->clearOpened();
        tap(view->partnerLogo());
        // The logo without an address is still shown, but a tap on it must open nothing.
        QCOMPARE(SystemServices::instance()->opened().size(), opens.isEmpty() ? 0 : 1);
        if (!opens.isEmpty())
            QCOMPARE(SystemServices::instance()->opened().first(), QUrl(opens));
    }

    void missingPartnerLogoIsLeftOut()
    {
        // Affects this test only, as init() writes the picture again before the next.
        QFile::remove(_fixture->packagedFile("/app/2014/partners/logo.png"));
        QVERIFY(StudyFixture::load("2003"));
        std::unique_ptr<CaseStudyDetailsPanel> view(showDetails());
        view->activate();
        // Something that must not happen cannot be waited for, so the logo gets a fixed 300 ms in
        // which it could have appeared.
        QTest::qWait(300);
        QVERIFY(!childrenOf(view->rightColumn()).contains(view->partnerLogo()));
    }

    void detailsRebuildOnlyForANewDesign()
    {
        QVERIFY(StudyFixture::load("2001"));
        std::unique_ptr<CaseStudyDetailsPanel> view(showDetails());
        // Connected before the first activate(), so that a signal sent during the build is caught
        // as well.
        QSignalSpy resized(view.get(), &CaseStudyView::resized);
        view->activate();
        // The design is the same as before, so the second call must leave the fields alone and the
        // count at 1.
        view->activate();
        QCOMPARE(view->buildCount(), 1);
        // A new design loaded elsewhere does not change the view until it is shown again.
        QVERIFY(StudyFixture::load("2002"));
        QCOMPARE(view->lastDesignId(), QString("2001"));
        QCOMPARE(view->buildCount(), 1);
        view->activate();
        QCOMPARE(view->buildCount(), 2);
        QCOMPARE(view->lastDesignId(), QString("2002"));
        QVERIFY(!resized.isEmpty());
    }

    // ---- components view -----------------------------------------------------------

    void componentsGroupingAndPalette()
    {
        QVERIFY(StudyFixture::load("2001"));
        // Lives on the stack without a parent or a scene: building the fields needs neither, only
        // taps do.
        CaseStudyComponentsPanel view;
        QSignalSpy resized(&view, &CaseStudyView::resized);
        view.activate();
        QVERIFY(!resized.isEmpty());
        // Records come by component type descending: Slides, then Climbers.
        QCOMPARE(view.componentFields().size(), 2);
        QCOMPARE(plain(view.componentFields().at(0)->heading_txt()), QString("Slides"));
        QCOMPARE(plain(view.componentFields().at(0)->content_txt()),
                 QString("Spiral slide\nWave slide"));
        QCOMPARE(plain(view.componentFields().at(1)->heading_txt()), QString("Climbers"));
        QCOMPARE(childrenOf(view.leftColumn()).first(), view.titleField());
        QCOMPARE(plain(view.titleField()->heading_txt()), CaseStudyComponentsPanel::TITLE);

        // Red~Dark Blue~Red: the heading and two swatches.
        QCOMPARE(childrenOf(view.coloursHolder()).first(), view.paletteHeading());
        QCOMPARE(view.paletteHeading()->text(), QString("Colors Shown"));
        QCOMPARE(view.swatches().size(), 2);
        QCOMPARE(view.swatches().at(0)->color(), QColor(0xCC, 0x22, 0x22));
        QCOMPARE(view.swatches().at(1)->color(), QColor(0x1B, 0x2A, 0x80));
        // The minimum area and the fall height always follow the colours here, in this order.
        QCOMPARE(childrenOf(view.rightColumn()),
                 (QList<QGraphicsItem *>{view.coloursHolder(), view.minimumAreaField(),
                                         view.fallHeightField()}));
        QCOMPARE(plain(view.fallHeightField()->heading_txt()), QString("Maximum Fall Height "));
        QCOMPARE(view.viewWidth(), 720.0);
    }

    void paletteEdges_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("section");
        QTest::addColumn<int>("swatches");
        // Plum is dropped because the table does not know it. Teal Green is known but its "zz"
        // cannot be read, so it still gets a swatch, in black.
        QTest::newRow("one known colour, one not hexadecimal") << "2002" << true << 1;
        QTest::newRow("empty palette: no colour section") << "2003" << false << 0;
    }
    void paletteEdges()
    {
        QFETCH(QString, id);
        QFETCH(bool, section);
        QFETCH(int, swatches);
        QVERIFY(StudyFixture::load(id));
        CaseStudyComponentsPanel view;
        view.activate();
        QCOMPARE(childrenOf(view.rightColumn()).contains(view.coloursHolder()), section);
        QCOMPARE(view.swatches().size(), swatches);
        // An empty list has no first swatch to look at, so the colour is checked only where one is
        // expected.
        if (swatches)
            QCOMPARE(view.swatches().first()->color(), QColor(Qt::black));
        // No components: neither the title nor any list.
        QVERIFY(childrenOf(view.leftColumn()).isEmpty());
    }

    // Calls the lookup directly with its own table, without a database or a view.
    void namesNotInTheTableLeaveTheHeadingAlone()
    {
        const auto colours =
            CaseStudyComponentsPanel::paletteColours("Plum~Sand", {{"Red", "CC2222"}});
        QVERIFY(colours.isEmpty());
        // Blanks in a name count as underscores: "Dark Blue" and "Dark\tBlue" both find the key
        // Dark_Blue. The three names therefore give two colours, in the order of their first
        // occurrence.
        const auto repeated = CaseStudyComponentsPanel::paletteColours(
            "Dark Blue~Red~Dark\tBlue", {{"Red", "CC2222"}, {"Dark_Blue", "1B2A80"}});
        QCOMPARE(repeated, QStringList({"1B2A80", "CC2222"}));
    }

    void componentsRebuildEveryTime()
    {
        QVERIFY(StudyFixture::load("2001"));
        CaseStudyComponentsPanel view;
        view.activate();
        // A QPointer becomes null when its object is deleted, which is how the test sees that the
        // old field is gone.
        QPointer<CaseStudyNarrowField> first = view.componentFields().first();
        view.activate();
        // No events are processed in between, so the old fields are deleted within activate()
        // itself. Pointers taken from componentFields() must not be kept across that call.
        QVERIFY(first.isNull());
        QCOMPARE(view.componentFields().size(), 2);
        // Design 2003 has no components, so the fields of the previous design must go and not stay
        // on show.
        QVERIFY(StudyFixture::load("2003"));
        view.activate();
        QVERIFY(view.componentFields().isEmpty());
    }

    void componentsAnnounceResizeWhenShown()
    {
        QVERIFY(StudyFixture::load("2001"));
        CaseStudyComponentsPanel *view = new CaseStudyComponentsPanel;
        view->activate();
        // Created after activate(), so that signals from the build are not counted and the single
        // one below can only come from the change of parent.
        QSignalSpy resized(view, &CaseStudyView::resized);
        view->setParentItem(_fixture->stage()->root());
        QCOMPARE(resized.size(), 1);
        // The stage's root is now the parent; deleting the view here takes it out of the scene
        // before the fixture goes.
        delete view;
    }

    void groupingKeepsFirstOccurrenceOrder()
    {
        // Slides appears before and after Climbers, unlike the sorted records of the database, so
        // grouping only neighbours would give three groups instead of two.
        const QVariantList records = {
            QVariantMap{{"component_type", "Slides"}, {"component", "A"}},
            QVariantMap{{"component_type", "Climbers"}, {"component", "B"}},
            QVariantMap{{"component_type", "Slides"}, {"component", "C"}}};
        const auto groups = CaseStudyComponentsPanel::groupComponents(records);
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.at(0).type, QString("Slides"));
        // C joins the group that A opened, and Climbers keeps its second place.
        QCOMPARE(groups.at(0).components, QStringList({"A", "C"}));
        QCOMPARE(CaseStudyComponentsPanel::htmlList({"A & <b>B</b>"}),
                 QString("<ul><li>A & <b>B</b></li></ul>"));
    }

    // The text is read as one hexadecimal number, so the short "FF" is 0x0000FF, which is blue.
    // Text that cannot be read this way gives black, and that includes an empty text and one with
    // a leading #.
    void swatchColours_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("orange") << "FF8800" << QColor(0xFF, 0x88, 0x00);
        QTest::newRow("white") << "FFFFFF" << QColor(Qt::white);
        QTest::newRow("lower case") << "1b2a80" << QColor(0x1B, 0x2A, 0x80);
        QTest::newRow("short value") << "FF" << QColor(0, 0, 0xFF);
        QTest::newRow("not hexadecimal") << "zz" << QColor(Qt::black);
        QTest::newRow("empty") << "" << QColor(Qt::black);
        QTest::newRow("with prefix") << "#FF8800" << QColor(Qt::black);
    }
    void swatchColours()
    {
        QFETCH(QString, hex);
        QFETCH(QColor, colour);
        ColorSwatch swatch;
        swatch.setColor(hex);
        QCOMPARE(swatch.color(), colour);
        // Painting straight into a transparent 36 by 36 image needs no scene, and the alpha of
        // each pixel shows what the swatch itself has drawn. paint() gets null for its option and
        // widget here, so it may not use them.
        QImage image(36, 36, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        swatch.paint(&painter, nullptr, nullptr);
        painter.end();
        QCOMPARE(image.pixelColor(18, 18), colour);
        // The outer rim is half transparent: (1, 1) and (33, 33) lie in it, while (4, 4) already
        // has the full colour and x = 3 is the edge between them.
        QCOMPARE(image.pixelColor(1, 1).alpha(), 128);
        QCOMPARE(image.pixelColor(4, 4), colour);
        // The colour's edge is darker than the colour, so that white shows on white.
        QVERIFY(image.pixelColor(3, 18).lightness() < colour.lightness() ||
                colour.lightness() < 40);
        // Very dark colours are exempt from the comparison above: black has lightness 0, so no
        // edge can be darker. The edge must be opaque for every colour, though, unlike the rim
        // around it.
        QVERIFY(image.pixelColor(3, 18).alpha() == 255);
        // White, the colour that vanishes on the frost, gets an edge that stands out on it.
        if (colour == QColor(Qt::white))
            QVERIFY2(image.pixelColor(3, 18).lightness() < 150,
                     qPrintable(image.pixelColor(3, 18).name()));
        QCOMPARE(image.pixelColor(33, 33).alpha(), 128);
    }
};

// Needs a full application object, since the tests handle pixmaps, graphics items and a view that
// receives clicks.
QTEST_MAIN(TestCaseStudyViews)
#include "tst_casestudyviews.moc"
