/*
 * Checks the pure layout arithmetic of the case study: paging with wrap-around, the clip and
 * position of a content view, the frosted box behind the title, and where footer, logo, disclaimer
 * and background stand. The first three are driven by tables of rows, the rest by direct
 * comparisons. The screen size is shared state in Constants, which is why it is reset around the
 * tests. No window is needed, so the program runs without a GUI application.
 */
#include "core/constants.h"
#include "detail/casestudygeometry.h"

#include <QTest>

using namespace CaseStudyGeometry;

class TestCaseStudyGeometry : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test and each data row, so the 2048 by 1536 screen set in background()
    // cannot reach another test.
    void init() { Constants::resetScreenSize(); }
    void cleanupTestCase() { Constants::resetScreenSize(); }

    void paging_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("expected");
        QTest::newRow("forward in the middle") << 2 << 1 << 5 << 3;
        QTest::newRow("back in the middle") << 2 << -1 << 5 << 1;
        QTest::newRow("back from the first wraps to the last") << 0 << -1 << 5 << 4;
        QTest::newRow("forward from the last wraps to the first") << 4 << 1 << 5 << 0;
        QTest::newRow("group of one, forward") << 0 << 1 << 1 << 0;
        QTest::newRow("group of one, back") << 0 << -1 << 1 << 0;
        // An index past the end lands on the first design: 9 + 1 gives 0 here, not the 1 that a
        // plain remainder by 3 would give.
        QTest::newRow("index beyond a shorter group") << 9 << 1 << 3 << 0;
        QTest::newRow("empty group") << 0 << 1 << 0 << -1;
    }
    void paging()
    {
        QFETCH(int, index);
        QFETCH(int, step);
        QFETCH(int, size);
        QFETCH(int, expected);
        QCOMPARE(pagedIndex(index, step, size), expected);
    }

    void viewClipAndScrolling_data()
    {
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<QSize>("clip");
        QTest::addColumn<bool>("scrolling");
        QTest::addColumn<QPoint>("host");
        QTest::newRow("small view")
            << QSizeF(660, 300) << QSize(660, 300) << false << QPoint(154, 210);
        QTest::newRow("640 high") << QSizeF(720, 640) << QSize(720, 640) << false
                                  << QPoint(124, 40);
        // Clipping starts above 640 but scrolling only above 645, so a view up to 5 too high is
        // cut off without becoming scrollable.
        QTest::newRow("645 clipped, no scrolling")
            << QSizeF(720, 645) << QSize(720, 640) << false << QPoint(124, 40);
        QTest::newRow("646 scrolls")
            << QSizeF(720, 646) << QSize(720, 640) << true << QPoint(124, 40);
        QTest::newRow("wider than 720")
            << QSizeF(900, 100) << QSize(720, 100) << false << QPoint(124, 310);
        // The host is centred in the content region, 969 by 720 on the default screen: (969 - 660)
        // / 2 = 154.5 becomes 154 and (720 - 301) / 2 = 209.5 becomes 209.
        QTest::newRow("odd remainders round down")
            << QSizeF(660, 301) << QSize(660, 301) << false << QPoint(154, 209);
    }
    void viewClipAndScrolling()
    {
        QFETCH(QSizeF, view);
        QFETCH(QSize, clip);
        QFETCH(bool, scrolling);
        QFETCH(QPoint, host);
        QCOMPARE(clipSize(view), clip);
        QCOMPARE(scrolls(view.height()), scrolling);
        QCOMPARE(hostPosition(clip), host);
    }

    void titleFrostBox_data()
    {
        QTest::addColumn<qreal>("titleWidth");
        QTest::addColumn<qreal>("locationWidth");
        QTest::addColumn<qreal>("titleY");
        QTest::addColumn<qreal>("locationY");
        QTest::addColumn<bool>("locationEmpty");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("title wider")
            << 300.0 << 120.0 << 38.0 << 79.5 << false << QRect(20, 30, 340, 79);
        QTest::newRow("location wider")
            << 100.0 << 220.4 << 38.0 << 79.0 << false << QRect(20, 30, 260, 79);
        // Without a location the box ends 10 below titleY, 38.6 + 10 cut to 48, and the locationY
        // of 79 is ignored. The width is the wider text plus 40.
        QTest::newRow("no location")
            << 300.0 << 0.0 << 38.6 << 79.0 << true << QRect(20, 30, 340, 48);
    }
    void titleFrostBox()
    {
        QFETCH(qreal, titleWidth);
        QFETCH(qreal, locationWidth);
        QFETCH(qreal, titleY);
        QFETCH(qreal, locationY);
        QFETCH(bool, locationEmpty);
        QFETCH(QRect, expected);
        QCOMPARE(titleFrostRegion(titleWidth, locationWidth, titleY, locationY, locationEmpty),
                 expected);
    }

    void placements()
    {
        QCOMPARE(footerFrostRegion(), QRect(0, 720, 1024, 768));
        QCOMPARE(nextButtonX(), 974.0);
        QCOMPARE(barX(400), 549.0);
        QCOMPARE(logoX(120), 894.0);
        // Without a disclaimer the logo sits 10 above the footer, with one 10 above its
        // background.
        QCOMPARE(logoY(720, 0, 40), 670.0);
        // A text 18 high gets a background of 26, so the logo's top is 720 - 26 - 10 - 40 = 644.
        QCOMPARE(logoY(720, disclaimerBackgroundHeight(18), 40), 644.0);
        QCOMPARE(disclaimerY(disclaimerBackgroundHeight(18)), -22.0);
        QCOMPARE(disclaimerTextWidth(), 919.0);
        // Two age icons push the footer texts 84 to the right of the icon box.
        QCOMPARE(lowerTextX(30, 2) - 30, 84.0);
        QCOMPARE(lowerTextX(30, 1) - 30, 42.0);
    }

    void background()
    {
        QCOMPARE(backgroundSize(), QSize(1024, 811));
        QCOMPARE(backgroundY(811), -21.5);
        QCOMPARE(backgroundScale(), 1024 / 969.0);
        Constants::setScreenSize(2048, 1536);
        // The picture covers the screen scaled by screen width over 969: 1536 * 2048 / 969 is
        // 3246.4, cut to 3246. The content region keeps 55 free at the right, 2048 - 55 = 1993.
        QCOMPARE(backgroundSize(), QSize(2048, 3246));
        QCOMPARE(contentRegion(), QRect(0, 0, 1993, 720));
    }
};

QTEST_GUILESS_MAIN(TestCaseStudyGeometry)
#include "tst_casestudygeometry.moc"
