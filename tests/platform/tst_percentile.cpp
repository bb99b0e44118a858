// The one percentile of the frame probe and the benchmarks: nearest rank, on any
// container, without touching the caller's samples.

#include "platform/percentile.h"

#include <QList>
#include <QTest>
#include <vector>

class TestPercentile : public QObject
{
    Q_OBJECT

private slots:
    // Nearest rank takes the value at position ceil(share × count) in sorted order, counted from
    // 1, and never interpolates. Four samples at 0.5 give rank 2, hence 2.0 and not 2.5.
    void nearestRank_data()
    {
        QTest::addColumn<QList<double>>("samples");
        QTest::addColumn<double>("share");
        QTest::addColumn<double>("expected");
        // The values 1 to 20 out of order, so each equals its own rank once sorted and a missing
        // sort shows up.
        const QList<double> twenty{20, 1, 19, 2, 18, 3, 17, 4, 16, 5,
                                   15, 6, 14, 7, 13, 8, 12, 9, 11, 10};
        // An empty list must give 0.0, since there is no element to pick.
        QTest::newRow("no samples") << QList<double>() << 0.5 << 0.0;
        QTest::newRow("one sample") << QList<double>{7} << 0.95 << 7.0;
        QTest::newRow("median of an odd count") << QList<double>{5, 1, 3} << 0.5 << 3.0;
        QTest::newRow("median of an even count is the lower")
            << QList<double>{4, 1, 3, 2} << 0.5 << 2.0;
        QTest::newRow("p95 of twenty is the 19th") << twenty << 0.95 << 19.0;
        // 0.96 × 20 = 19.2 rounds up to rank 20, while 0.95 × 20 stays at 19.
        QTest::newRow("p96 of twenty is the largest") << twenty << 0.96 << 20.0;
        QTest::newRow("share 1 is the largest") << twenty << 1.0 << 20.0;
        // Rank 0 does not exist, so share 0 has to land on the first.
        QTest::newRow("share 0 is the smallest") << twenty << 0.0 << 1.0;
    }
    void nearestRank()
    {
        QFETCH(QList<double>, samples);
        QFETCH(double, share);
        QFETCH(double, expected);
        // If the call reordered the caller's list, this copy would still hold the old order.
        const QList<double> before = samples;
        QCOMPARE(percentile(samples, share), expected);
        QCOMPARE(samples, before);
        const std::vector<double> asVector(samples.begin(), samples.end());
        QCOMPARE(percentile(asVector, share), expected);
    }
};

QTEST_APPLESS_MAIN(TestPercentile)
#include "tst_percentile.moc"
