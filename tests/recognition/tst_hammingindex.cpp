/*
 * Checks HammingIndex against hammingDistance() taken over the whole store, on random 256-bit
 * descriptors. Neighbours at a known distance are made by turning over a set number of distinct
 * bits, so a test knows beforehand which descriptor should come back and how far off it is.
 * Without hashing, a query must return exactly the brute-force result. With hashing it may miss
 * some neighbours, so recall is held to a lower bound while the distances reported must still be
 * exact. The generators have fixed seeds, so runs repeat.
 */
#include "recognition/hammingindex.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <set>

namespace {

// Two such descriptors differ in 128 bits on average, with a standard deviation of 8. Being within
// 50 or 64 bits by chance is therefore practically ruled out, while about 1.4 percent of pairs are
// within 110.
Descriptor256 randomDescriptor(QRandomGenerator &rng)
{
    Descriptor256 d;
    for (std::uint64_t &w : d.w)
        w = rng.generate64();
    return d;
}

Descriptor256 flipped(Descriptor256 d, int bits, QRandomGenerator &rng)
{
    std::set<int> chosen;
    // The set drops repeated positions, so the result is exactly `bits` away from d. `bits` must
    // not exceed 256, or the loop never ends.
    while (int(chosen.size()) < bits)
        chosen.insert(int(rng.bounded(256)));
    // The upper part of the position picks the word and the lower six bits the place in it:
    // position 200 is bit 8 of word 3.
    for (int b : chosen)
        d.w[b >> 6] ^= std::uint64_t(1) << (b & 63);
    return d;
}

// d with `bits` of its bits from first to last (inclusive) turned over.
Descriptor256 flippedWithin(Descriptor256 d, int bits, int first, int last, QRandomGenerator &rng)
{
    std::set<int> chosen;
    // `bits` must be at most last - first + 1, or the loop never ends. The tightest rows still
    // fit: 100 to 160 offers 61 positions (28 in the first half, 33 in the second) for the 50
    // wanted, and 0 to 63 offers 64.
    while (int(chosen.size()) < bits)
        chosen.insert(first + int(rng.bounded(quint32(last - first + 1))));
    for (int b : chosen)
        d.w[b >> 6] ^= std::uint64_t(1) << (b & 63);
    return d;
}

// The expected list is built in index order, so hits are put in that order before the two are
// compared pair by pair.
std::vector<HammingIndex::Hit> sorted(std::vector<HammingIndex::Hit> hits)
{
    std::sort(hits.begin(), hits.end(),
              [](const auto &a, const auto &b) { return a.index < b.index; });
    return hits;
}

} // namespace

class TestHammingIndex : public QObject
{
    Q_OBJECT
private slots:
    void exhaustiveQueriesAreExact()
    {
        QRandomGenerator rng(1);
        HammingIndex index;
        index.configure(12, 10, false);
        std::vector<Descriptor256> stored;
        for (int i = 0; i < 2000; ++i)
            stored.push_back(randomDescriptor(rng));
        // Copies of the first at known distances.
        for (int d = 0; d <= 120; d += 8)
            stored.push_back(flipped(stored[0], d, rng));
        // add() returns the index of the first descriptor it added, 0 for an empty store. The
        // others follow in order, which is why positions in `stored` can be compared with hit
        // indices.
        QCOMPARE(index.add(stored), 0);
        for (int q = 0; q < 20; ++q) {
            const Descriptor256 query = q == 0 ? stored[0] : randomDescriptor(rng);
            std::vector<HammingIndex::Hit> hits;
            index.query(query, 110, hits);
            std::vector<HammingIndex::Hit> expected;
            for (int i = 0; i < int(stored.size()); ++i) {
                const int d = hammingDistance(query, stored[size_t(i)]);
                if (d <= 110)
                    expected.push_back({i, d});
            }
            hits = sorted(hits);
            QCOMPARE(hits.size(), expected.size());
            for (size_t i = 0; i < hits.size(); ++i) {
                QCOMPARE(hits[i].index, expected[i].index);
                QCOMPARE(hits[i].distance, expected[i].distance);
            }
        }
    }

    // The hashed sweep measures a stored descriptor half by half and gives up after the
    // first half when that alone is too far: the distance reported, and whether the
    // descriptor is reported at all, must not depend on where its differing bits lie.
    void hashedDistancesDoNotDependOnWhereBitsDiffer_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("first half, at the limit") << 50 << 0 << 127;
        QTest::newRow("first half, one past the limit") << 51 << 0 << 127;
        QTest::newRow("second half, at the limit") << 50 << 128 << 255;
        QTest::newRow("second half, one past the limit") << 51 << 128 << 255;
        QTest::newRow("across both halves, at the limit") << 50 << 100 << 160;
        QTest::newRow("first word alone, at the limit") << 50 << 0 << 63;
    }

    void hashedDistancesDoNotDependOnWhereBitsDiffer()
    {
        QFETCH(int, bits);
        QFETCH(int, first);
        QFETCH(int, last);
        constexpr int LIMIT = 50;
        QRandomGenerator rng(quint32(bits * 1000 + first));
        // Many short keys: a descriptor 50 bits away shares one in some table almost
        // surely, so what is reported shows the measuring, not the hashing.
        HammingIndex index;
        // A descriptor 50 bits away shares a 4-bit key with probability (1 - 50/256)^4, about
        // 0.42, so all 16 tables miss it with about 0.58^16, or 0.0002.
        index.configure(16, 4, true);
        std::vector<Descriptor256> stored;
        for (int i = 0; i < 500; ++i)
            stored.push_back(randomDescriptor(rng));
        const Descriptor256 query = stored[0];
        stored.push_back(flippedWithin(query, bits, first, last, rng));
        const int target = int(stored.size()) - 1;
        index.add(stored);
        std::vector<HammingIndex::Hit> hits;
        index.query(query, LIMIT, hits);
        const auto hit = std::find_if(hits.begin(), hits.end(), [&](const HammingIndex::Hit &h) {
            return h.index == target;
        });
        // With 51 bits turned over the target must be absent; with 50 it must be there, at exactly
        // that distance.
        QCOMPARE(hit != hits.end(), bits <= LIMIT);
        if (hit != hits.end())
            QCOMPARE(hit->distance, bits);
        for (const HammingIndex::Hit &h : hits)
            QCOMPARE(h.distance, hammingDistance(query, stored[size_t(h.index)]));
    }

    void hashedQueriesFindNearNeighboursOnce_data()
    {
        QTest::addColumn<int>("tables");
        QTest::addColumn<int>("keyBits");
        QTest::addColumn<int>("distance");
        QTest::addColumn<double>("expectedRecall");
        // Expected: 1 - (1 - (1 - d/256)^k)^t, less a margin for chance.
        QTest::newRow("12 x 10, 20 bits away") << 12 << 10 << 20 << 0.97;
        // By the formula one table finds it with 0.84^10 = 0.18, twelve tables miss it with
        // 0.82^12 = 0.09, and recall is about 0.91.
        QTest::newRow("12 x 10, 40 bits away") << 12 << 10 << 40 << 0.80;
        // Longer keys match less often, 0.92^20 = 0.20 per table, and eight tables reach a recall
        // of about 0.83.
        QTest::newRow("8 x 20, 20 bits away") << 8 << 20 << 20 << 0.70;
        QTest::newRow("one table of 4 bits, 20 bits away") << 1 << 4 << 20 << 0.62;
    }

    void hashedQueriesFindNearNeighboursOnce()
    {
        QFETCH(int, tables);
        QFETCH(int, keyBits);
        QFETCH(int, distance);
        QFETCH(double, expectedRecall);
        QRandomGenerator rng(quint32(tables * 100 + keyBits));
        HammingIndex index;
        index.configure(tables, keyBits, true);
        std::vector<Descriptor256> stored;
        for (int i = 0; i < 5000; ++i)
            stored.push_back(randomDescriptor(rng));
        index.add(stored);
        int found = 0;
        const int queries = 400;
        for (int q = 0; q < queries; ++q) {
            const int target = int(rng.bounded(5000));
            const Descriptor256 query = flipped(stored[size_t(target)], distance, rng);
            std::vector<HammingIndex::Hit> hits;
            index.query(query, 64, hits);
            std::set<int> seen;
            for (const HammingIndex::Hit &h : hits) {
                // Every hit is within the distance asked for and reported once.
                QVERIFY(h.distance <= 64);
                QCOMPARE(h.distance, hammingDistance(query, stored[size_t(h.index)]));
                // With 12 tables of 10 bits, a target 20 bits away shares its key in about five of
                // them, so one query meets it several times. insert() returns false if it is
                // reported twice.
                QVERIFY(seen.insert(h.index).second);
            }
            found += seen.count(target) ? 1 : 0;
        }
        const double recall = double(found) / queries;
        QVERIFY2(recall >= expectedRecall, qPrintable(QString::number(recall)));
    }

    void hashingLooksAtAFractionOfTheStore()
    {
        QRandomGenerator rng(7);
        HammingIndex index;
        index.configure(12, 10, true);
        std::vector<Descriptor256> stored;
        for (int i = 0; i < 20000; ++i)
            stored.push_back(randomDescriptor(rng));
        index.add(stored);
        std::vector<HammingIndex::Hit> hits;
        for (int q = 0; q < 100; ++q)
            index.query(randomDescriptor(rng), 50, hits);
        // 12 buckets of about 20000 / 1024 each per query.
        const double perQuery = double(index.measured()) / 100;
        // The expected cost is 12 x 19.5, about 234 descriptors per query; the bound of 600 leaves
        // room for uneven buckets.
        QVERIFY2(perQuery < 20000 * 0.03, qPrintable(QString::number(perQuery)));
    }

    void addingAfterQueriesRebuildsTheTables()
    {
        QRandomGenerator rng(9);
        HammingIndex index;
        std::vector<Descriptor256> first{randomDescriptor(rng), randomDescriptor(rng)};
        index.add(first);
        std::vector<HammingIndex::Hit> hits;
        // A radius of 0 asks for the identical descriptor. Its key is the same in every table, so
        // hashing cannot miss it.
        index.query(first[1], 0, hits);
        QCOMPARE(hits.size(), size_t(1));
        const Descriptor256 late = randomDescriptor(rng);
        QCOMPARE(index.add({late}), 2);
        hits.clear();
        index.query(late, 0, hits);
        QCOMPARE(hits.size(), size_t(1));
        QCOMPARE(hits.front().index, 2);
        index.clear();
        hits.clear();
        // A radius of 256 takes in every possible distance, so `late` would be reported again if
        // clear() had left it in the store.
        index.query(late, 256, hits);
        QVERIFY(hits.empty());
    }

    void configurationIsKeptWithinWhatTheTablesCanHold()
    {
        HammingIndex index;
        index.configure(0, 2, true);
        QCOMPARE(index.tables(), 1);
        QCOMPARE(index.keyBits(), HammingIndex::MIN_KEY_BITS);
        index.configure(1, 40, true);
        QCOMPARE(index.keyBits(), HammingIndex::MAX_KEY_BITS);
        index.configure(100, 18, true);
        QCOMPARE(index.tables(), HammingIndex::MAX_TABLES);
        // More key bits than a descriptor has: tables draw bits again, still distinct
        // within each table, and queries still work.
        QRandomGenerator rng(3);
        const Descriptor256 d = randomDescriptor(rng);
        index.add({d});
        std::vector<HammingIndex::Hit> hits;
        index.query(d, 0, hits);
        QCOMPARE(hits.size(), size_t(1));
    }
};

QTEST_APPLESS_MAIN(TestHammingIndex)
#include "tst_hammingindex.moc"
