// The lists' picture cache on real picture files: only the part shown is decoded, once
// however many ask, answers come later and exactly once, cancelled and orphaned requests
// are dropped, the memory limit evicts the pictures used longest ago, failures are not
// kept, a picture too large to decode answers with a placeholder.

#include "toolkit/picturecache.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <memory>

namespace {
// One row taller than the 294 by 163 pictures most tests write, so such a file lies wholly inside
// the part and comes back 163 rows high, not 164.
const QRect kTilePart(0, 0, 294, 164);

// Collects what requests answer. The callback from done() holds a bare pointer to this object, so
// the object must stay alive and in place while a request can still answer.
struct Answers
{
    QList<QImage> pictures;
    QStringList errors;
    // Pictures and errors count together, so a test can wait for an answer of either kind, and a
    // doubled answer shows as one too many.
    int count() const { return int(pictures.size() + errors.size()); }
    PictureCache::Done done()
    {
        // A null picture alone marks a failure. Its text is appended even when empty, so a failure
        // without a message still counts as an answer.
        return [this](const QImage &picture, const QString &error) {
            if (picture.isNull())
                errors.append(error);
            else
                pictures.append(picture);
        };
    }
};
} // namespace

// Each test makes its own PictureCache, so nothing kept or pending carries over between them. The
// files do share one directory, which is why tests use different names or remove what they wrote.
class TestPictureCache : public QObject
{
    Q_OBJECT

    QTemporaryDir _dir;
    // Lives as long as the test object, so requests made for it are dropped only when cancelled.
    // The orphan test uses a receiver of its own.
    QObject _receiver;

    // A picture file: the top-left quarter in `corner`, the rest in `rest`.
    QString write(const QString &name, QSize size, QColor corner = Qt::red, QColor rest = Qt::blue)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(rest);
        // The halves are whole numbers: a 294 by 163 picture gets a corner of 147 by 81 pixels.
        for (int y = 0; y < size.height() / 2; ++y)
            for (int x = 0; x < size.width() / 2; ++x)
                image.setPixelColor(x, y, corner);
        const QString path = _dir.filePath(name);
        // Quality 100 keeps the JPEG colours near enough to pure red and blue for the thresholds
        // tested later. PNG is lossless whatever the quality.
        if (!image.save(path, name.endsWith(QLatin1String(".jpg")) ? "JPEG" : "PNG", 100))
            qWarning() << "cannot write" << path;
        return path;
    }

private slots:
    void onlyTheShownPartIsDecoded_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        // The size expected back is the smaller of picture and part on each axis: 1200x800 gives
        // 294x164, while 294x163 keeps its 163 rows.
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("larger JPEG: its corner")
            << "big.jpg" << QSize(1200, 800) << QSize(294, 164);
        QTest::newRow("larger PNG: its corner") << "big.png" << QSize(600, 400) << QSize(294, 164);
        QTest::newRow("a tile picture, a row short")
            << "tile.jpg" << QSize(294, 163) << QSize(294, 163);
        QTest::newRow("smaller: as it is") << "small.png" << QSize(100, 50) << QSize(100, 50);
    }
    void onlyTheShownPartIsDecoded()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(QSize, decoded);
        const QString path = write(name, size);
        PictureCache cache;
        Answers answers;
        cache.request(path, kTilePart, &_receiver, answers.done());
        // The answer needs the event loop, which this runs until the count is right or the time is
        // up.
        QTRY_COMPARE(answers.count(), 1);
        // An error would have satisfied the wait as well, so it is ruled out before first() is
        // called on the pictures.
        QCOMPARE(answers.errors, QStringList());
        const QImage picture = answers.pictures.first();
        QCOMPARE(picture.size(), decoded);
        // The picture's own top-left corner, unscaled.
        const QColor corner = picture.pixelColor(2, 2);
        QVERIFY2(corner.red() > 240 && corner.blue() < 20, qPrintable(corner.name()));
        // Looks past the red corner only where its edge lies inside the decoded part. For 294 wide
        // the edge is at 147 and the sample at 150; for 1200 it is at 600, beyond the 294 columns
        // decoded. The 3 extra pixels keep clear of the blur JPEG leaves at the edge.
        if (size.width() / 2 < decoded.width()) {
            const QColor beyond = picture.pixelColor(size.width() / 2 + 3, 2);
            QVERIFY2(beyond.blue() > 240 && beyond.red() < 20, qPrintable(beyond.name()));
        }
        QCOMPARE(cache.find(path, kTilePart), picture);
        QCOMPARE(cache.keptCount(), 1);
        QCOMPARE(cache.keptBytes(), picture.sizeInBytes());
        // Another part of the same picture is another picture.
        QVERIFY(cache.find(path, QRect(0, 0, 50, 50)).isNull());
    }

    void manyAskingMakeOneDecode()
    {
        const QString path = write("shared.png", QSize(294, 163));
        PictureCache cache;
        Answers first, second;
        const PictureCache::Ticket a = cache.request(path, kTilePart, &_receiver, first.done());
        const PictureCache::Ticket b = cache.request(path, kTilePart, &_receiver, second.done());
        // 0 must not be handed out as a ticket, and two requests for the same picture still get
        // tickets of their own, so that each can be cancelled alone.
        QVERIFY(a != 0 && b != 0 && a != b);
        QCOMPARE(cache.decodingCount(), 1);
        // Never from inside request().
        QCOMPARE(first.count() + second.count(), 0);
        // Only the second answer is waited for. The first is then compared without waiting, so it
        // must have arrived by the time the second does.
        QTRY_COMPARE(second.count(), 1);
        QCOMPARE(first.count(), 1);
        QCOMPARE(cache.decodingCount(), 0);
        QVERIFY(!cache.isPending(a));

        // A picture already kept is also answered later, not inside the call.
        Answers third;
        cache.request(path, kTilePart, &_receiver, third.done());
        QCOMPARE(third.count(), 0);
        // Until it is answered, a request for a kept picture counts here too.
        QCOMPARE(cache.decodingCount(), 1);
        QTRY_COMPARE(third.count(), 1);
        QCOMPARE(third.pictures.first(), first.pictures.first());
        // Leaves time for a surplus answer to arrive, which would push the sum above 3.
        QTest::qWait(50);
        QCOMPARE(first.count() + second.count() + third.count(), 3);
    }

    void cancelledAndOrphanedRequestsHearNothing()
    {
        const QString path = write("cancel.png", QSize(294, 163));
        PictureCache cache;
        Answers cancelled, kept;
        auto gone = std::make_unique<QObject>();
        Answers orphaned;
        // Three requests share one decode. Two are given up before the event loop runs, so neither
        // can have been answered yet, and the third must still get its picture.
        const PictureCache::Ticket c = cache.request(path, kTilePart, &_receiver, cancelled.done());
        cache.request(path, kTilePart, gone.get(), orphaned.done());
        cache.request(path, kTilePart, &_receiver, kept.done());
        cache.cancel(c);
        cache.cancel(c); // twice is harmless
        gone.reset();
        QTRY_COMPARE(kept.count(), 1);
        QTest::qWait(50);
        QCOMPARE(cancelled.count(), 0);
        QCOMPARE(orphaned.count(), 0);

        // A picture that every asker gave up on is neither decoded to the end nor kept.
        const QString other = write("abandoned.png", QSize(294, 163));
        Answers never;
        // The only asker leaves at once, so the count must drop to 0 inside cancel(), without
        // waiting for the event loop.
        cache.cancel(cache.request(other, kTilePart, &_receiver, never.done()));
        QCOMPARE(cache.decodingCount(), 0);
        QTest::qWait(100);
        QCOMPARE(never.count(), 0);
        QVERIFY(cache.find(other, kTilePart).isNull());
    }

    void theLimitLetsTheLeastRecentlyUsedGo()
    {
        QStringList paths;
        for (const char *name : {"a.png", "b.png", "c.png", "d.png"})
            paths.append(write(name, QSize(294, 163)));
        // At 4 bytes a pixel this is 191,688 bytes. The limit of two and a half pictures, 479,220,
        // holds two (383,376) but not three (575,064).
        const qint64 one = QImage(294, 163, QImage::Format_RGB32).sizeInBytes();
        PictureCache cache(2 * one + one / 2);
        // Waits for each picture before returning, so the order of the calls is the order in which
        // the pictures were last used.
        auto load = [&](const QString &path) {
            Answers answers;
            cache.request(path, kTilePart, &_receiver, answers.done());
            QTRY_COMPARE(answers.count(), 1);
        };
        load(paths[0]);
        // The find() that follows is part of the setup: it counts as a use and makes a more recent
        // than b. Without it a would be the one to go.
        load(paths[1]);
        // a was used last: b goes when c comes.
        QVERIFY(!cache.find(paths[0], kTilePart).isNull());
        load(paths[2]);
        QVERIFY(!cache.find(paths[0], kTilePart).isNull());
        QVERIFY(cache.find(paths[1], kTilePart).isNull());
        QVERIFY(!cache.find(paths[2], kTilePart).isNull());
        QVERIFY(cache.keptBytes() <= cache.limitBytes());

        // Lowering the limit evicts at once. Exactly one picture fits, so a limit just reached is
        // not exceeded.
        cache.setLimitBytes(one);
        QCOMPARE(cache.keptCount(), 1);
        cache.clear();
        QCOMPARE(cache.keptCount(), 0);
        QVERIFY(cache.find(paths[2], kTilePart).isNull());
    }

    void failuresAreNotKept_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // empty: no file at all
        QTest::newRow("missing file") << QByteArray();
        QTest::newRow("not a picture") << QByteArray("not a picture");
    }
    void failuresAreNotKept()
    {
        QFETCH(QByteArray, bytes);
        const QString path = _dir.filePath(QStringLiteral("later.png"));
        // Both rows use the same path, so a file left by an earlier row that stopped halfway must
        // go first.
        QFile::remove(path);
        if (!bytes.isEmpty()) {
            // The block closes the file, which flushes the bytes to disk before the cache reads
            // them.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        PictureCache cache;
        Answers failed;
        cache.request(path, kTilePart, &_receiver, failed.done());
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.errors.size(), 1);
        QVERIFY(!failed.errors.first().isEmpty());
        QCOMPARE(cache.keptCount(), 0);

        // Asking again tries again.
        QFile::remove(path);
        write(QStringLiteral("later.png"), QSize(40, 40));
        Answers loaded;
        // Same cache, path and part as the failed request: a failure that had been kept would be
        // answered again here.
        cache.request(path, kTilePart, &_receiver, loaded.done());
        QTRY_COMPARE(loaded.count(), 1);
        QCOMPARE(loaded.pictures.size(), 1);
        QFile::remove(path);
    }

    // A tile picture whose header claims far more pixels than any screen shows is not
    // decoded: the tile gets a placeholder of its own size, kept like a picture.
    void aPictureTooLargeAnswersAPlaceholder()
    {
        QImage small(64, 48, QImage::Format_RGB32);
        small.fill(Qt::darkGreen);
        QByteArray jpeg;
        {
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(small.save(&buffer, "JPEG"));
        }
        // The frame header made to claim 60000 by 60000 pixels.
        const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
        QVERIFY(frame > 0);
        qToBigEndian(quint16(60000), jpeg.data() + frame + 5);
        qToBigEndian(quint16(60000), jpeg.data() + frame + 7);
        const QString path = _dir.filePath(QStringLiteral("claims.jpg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(jpeg);
        // Closed by hand because the file object lives to the end of the test, and unflushed bytes
        // would be missing when the cache reads.
        file.close();

        PictureCache cache;
        Answers answers;
        // Has to be set before the request. It also makes the warning compulsory: the test fails
        // if the message never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^picture refused: .*claims.jpg"));
        cache.request(path, kTilePart, &_receiver, answers.done());
        QTRY_COMPARE(answers.count(), 1);
        QCOMPARE(answers.errors, QStringList());
        QCOMPARE(answers.pictures.first().size(), kTilePart.size());
        QCOMPARE(cache.find(path, kTilePart).size(), kTilePart.size());
    }
};

QTEST_MAIN(TestPictureCache)
#include "tst_picturecache.moc"
