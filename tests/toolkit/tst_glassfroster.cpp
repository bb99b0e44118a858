/*
 * Checks frosting, a 32 x 32 box blur followed by whitening, pixel for pixel, and the layer that
 * shows the result inside a resizable region. The helpers at the top build test pictures, compute
 * the blur the slow way for comparison and read pixels back either raw or with the alpha divided
 * out. The layers share one static picture and its id, which outlive a single test, so the frost
 * calls pass ids chosen to force either a hit or a fresh rendering. Animated resizes run on a
 * hand-driven clock, so a test decides how many milliseconds have passed before it looks at the
 * mask.
 */
#include "core/constants.h"
#include "platform/displayobject.h"
#include "toolkit/filledrect.h"
#include "toolkit/frostfilter.h"
#include "toolkit/glassfroster.h"
#include "toolkit/manualanimationdriver.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <thread>

namespace {

// The colour is given with straight alpha, and the fill converts it to the premultiplied format:
// 0x80FF0000 is stored as 0x80800000.
QImage uniform(QSize size, QRgb argb)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgba(argb));
    return image;
}

// A valid premultiplied picture of random colours and alphas.
QImage noise(QSize size, quint32 seed)
{
    // The fixed seed gives the same picture on every run, so a failing pixel can be reproduced.
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const quint32 a = random.bounded(256);
            // The upper bound is exclusive, so a channel lies in 0 to a and cannot exceed its
            // alpha, which premultiplied data requires. With a = 0 all three channels come out as
            // 0.
            const quint32 r = random.bounded(a + 1), g = random.bounded(a + 1),
                          b = random.bounded(a + 1);
            line[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    return image;
}

// The 32 x 32 box mean, straight from its definition: the pixels from 16 before to 15
// after, edge pixels of the rectangle repeated, summed and divided by 1024 with rounding.
QImage referenceBlur(const QImage &source, const QRect &rect)
{
    // Pixels outside the rectangle keep their source values. Sums are read from the source and not
    // from this copy, or pixels already blurred would feed into later ones.
    QImage out = source.copy();
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            quint32 sum[4] = {0, 0, 0, 0};
            for (int dy = -16; dy < 16; ++dy) {
                // Clamping is to the rectangle, not to the image, so nothing outside it bleeds in.
                // The rectangle must therefore lie inside the image already; the caller intersects
                // it first.
                const int sy = std::clamp(y + dy, rect.top(), rect.bottom());
                const auto *line = reinterpret_cast<const quint32 *>(source.constScanLine(sy));
                for (int dx = -16; dx < 16; ++dx) {
                    const quint32 p = line[std::clamp(x + dx, rect.left(), rect.right())];
                    for (int c = 0; c < 4; ++c)
                        sum[c] += (p >> (8 * c)) & 0xFF;
                }
            }
            quint32 v = 0;
            // Adding 512, half of 1024, rounds to nearest. A channel that is 255 in half of the
            // window and 0 in the rest sums to 130560, and (130560 + 512) >> 10 is 128. The
            // largest sum, 255 x 1024, fits easily in 32 bits.
            for (int c = 0; c < 4; ++c)
                v |= ((sum[c] + 512) >> 10) << (8 * c);
            reinterpret_cast<quint32 *>(out.scanLine(y))[x] = v;
        }
    }
    return out;
}

// Reads the stored word without any conversion, so comparisons are exact even at low alpha, where
// dividing the alpha out would lose precision. The image must have 32 bits per pixel.
quint32 premultipliedAt(const QImage &image, int x, int y)
{
    return reinterpret_cast<const quint32 *>(image.constScanLine(y))[x];
}

// The colour at a pixel, not premultiplied.
QRgb argbAt(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y).rgba();
}

// Takes a straight-alpha colour but returns a premultiplied pixel, so compare the result with
// premultipliedAt() and not with argbAt().
quint32 whitened(QRgb argb)
{
    return FrostFilter::whitenPixel(qPremultiply(argb));
}

// Two halves, red above blue, each a filled rectangle.
DisplayObject *halves(QSizeF size)
{
    // The caller owns the returned container; deleting it deletes the two rectangles, which are
    // its children.
    auto *container = new DisplayObject;
    new FilledRect(QSizeF(size.width(), size.height() / 2), Qt::red, container);
    auto *lower = new FilledRect(QSizeF(size.width(), size.height() / 2), Qt::blue, container);
    lower->setY(size.height() / 2);
    return container;
}

// An opaque picture of random colours.
QImage opaqueNoise(QSize size, quint32 seed)
{
    QImage image = noise(size, seed);
    QImage opaque(size, QImage::Format_RGB32);
    // Translucent noise is blended over white into a format without alpha, so every pixel ends up
    // opaque. Drawn later, such a picture lets nothing of the surface below show through.
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
    return opaque;
}

// An item that draws one picture at its origin, as a photograph behind glass does.
class PictureItem : public DisplayObject
{
public:
    explicit PictureItem(const QImage &picture) : _picture(picture)
    {
        // A graphics scene does not call paint() on an item that has this flag set, so it has to
        // be cleared for the picture to appear.
        setFlag(ItemHasNoContents, false);
    }
    QRectF boundingRect() const override { return QRectF(_picture.rect()); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->drawImage(QPointF(0, 0), _picture);
    }

private:
    QImage _picture;
};

} // namespace

// Qt Test runs the private slots in the order they are declared and repeats a test for each row of
// its _data slot. What one test leaves in the shared picture is still there for the next, so a new
// test should bring ids of its own.
class TestGlassFroster : public QObject
{
    Q_OBJECT

    ManualAnimationDriver *_driver = nullptr;

private slots:
    void initTestCase()
    {
        // Runs once before the tests. Later expectations such as the 1024 x 768 bitmap and the
        // clipping to the screen depend on this size.
        Constants::resetScreenSize();
        _driver = new ManualAnimationDriver(this);
    }

    // A picture frosted ahead (on another thread) and handed to a layer gives the
    // layer, and the cache, exactly the pixels of frosting an item drawing it; so does a
    // second layer that takes it from the cache.
    void preparedFrostMatchesItemFrost_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("point");
        // With y = -21 the cached row y comes from picture row y + 21, so the 768 cached rows use
        // rows 21 to 788 of the 811 available.
        QTest::newRow("background of the case study, shifted into the cache")
            << QSize(1024, 811) << QPoint(0, -21);
        QTest::newRow("smaller than the screen") << QSize(300, 200) << QPoint(0, 0);
        QTest::newRow("wider than the largest bitmap") << QSize(4100, 40) << QPoint(10, 5);
    }
    void preparedFrostMatchesItemFrost()
    {
        QFETCH(QSize, size);
        QFETCH(QPoint, point);
        const QImage picture = opaqueNoise(size, 7);
        PictureItem item(picture);

        GlassFroster drawn, drawnFollower;
        // Within a data row the first call renders and fills the cache, and the follower, using
        // the same id, is served from it. On the next row the shared id is "handed", so "drawn"
        // renders afresh.
        QVERIFY(drawn.frost(&item, "drawn", 1, true, point));
        // A deep copy is needed because the frosts below write to the shared picture again.
        const QImage cacheAfterDrawn = GlassFroster::sharedBitmap().copy();
        QVERIFY(drawnFollower.frost(&item, "drawn", 1, true));

        QImage prepared;
        // The lambda writes to a local variable by reference, so the join must come before the
        // result is read and before the scope ends.
        std::thread worker([&] { prepared = GlassFroster::prepareFrost(picture); });
        worker.join();
        GlassFroster handed, handedFollower;
        // The id differs from "drawn" on purpose: with the same id the layer could be served the
        // cached picture, and the comparison would only check that picture against itself.
        QVERIFY(handed.frostPrepared(prepared, "handed", true, point));
        QCOMPARE(GlassFroster::sharedId(), QString("handed"));
        QCOMPARE(GlassFroster::sharedBitmap(), cacheAfterDrawn);
        QVERIFY(handedFollower.frostPrepared(prepared, "handed", true));

        QCOMPARE(handed.bitmap(), drawn.bitmap());
        QCOMPARE(handedFollower.bitmap(), drawnFollower.bitmap());
    }

    void preparedFrostOfNothing()
    {
        QVERIFY(GlassFroster::prepareFrost(QImage()).isNull());
        GlassFroster layer;
        // Has to be registered before the call that warns. The test also fails if the expected
        // warning does not arrive.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("GlassFroster.resetBitmap"));
        QVERIFY(!layer.frostPrepared(QImage(), "nothing"));
        QCOMPARE(layer.errorString(), GlassFroster::RESET_BITMAP_ERROR);
        QVERIFY(layer.bitmap().isNull());
    }

    void newLayerIsTranslucentVeil()
    {
        GlassFroster layer;
        QCOMPARE(layer.bitmap().size(), QSize(1024, 768));
        // Both extreme corners and an inner point are sampled, so a fill that stops short of an
        // edge is noticed.
        for (QPoint p : {QPoint(0, 0), QPoint(1023, 767), QPoint(512, 300)})
            QCOMPARE(argbAt(layer.bitmap(), p.x(), p.y()), GlassFroster::VEIL);
        QCOMPARE(layer.frostedRegion(), QRect(0, 0, 1024, 768));
        QCOMPARE(layer.boundingRect(), QRectF(0, 0, 1024, 768));

        QGraphicsScene scene(0, 0, 1024, 768);
        scene.setBackgroundBrush(Qt::black);
        // Created on the heap because the scene takes ownership of an added item and deletes it.
        auto *shown = new GlassFroster;
        scene.addItem(shown);
        QImage screen(1024, 768, QImage::Format_RGB32);
        QPainter painter(&screen);
        scene.render(&painter);
        painter.end();
        // White at alpha 192 over black.
        QCOMPARE(screen.pixel(700, 700), qRgb(192, 192, 192));
    }

    void whitenKnownPixels_data()
    {
        QTest::addColumn<QRgb>("pixel");
        QTest::addColumn<QRgb>("expected");
        // White at 3/4 of the pixel's alpha over it: 0 goes to 191, 255 stays.
        QTest::newRow("opaque red") << QRgb(0xFFFF0000) << QRgb(0xFFFFBFBF);
        QTest::newRow("opaque black") << QRgb(0xFF000000) << QRgb(0xFFBFBFBF);
        QTest::newRow("opaque white") << QRgb(0xFFFFFFFF) << QRgb(0xFFFFFFFF);
        // Grey 128 keeps a quarter of its value, about 32, and gains 191 of white: 223, or 0xDF.
        QTest::newRow("opaque grey") << QRgb(0xFF808080) << QRgb(0xFFDFDFDF);
        // The white is scaled by the pixel's own alpha, so a fully transparent pixel gains none.
        QTest::newRow("transparent") << QRgb(0x00000000) << QRgb(0x00000000);
        // The veil: alpha 192 becomes 144 + 192 x 111/255, white stays white.
        QTest::newRow("veil") << QRgb(GlassFroster::VEIL) << QRgb(0xE4FFFFFF);
    }

    void whitenKnownPixels()
    {
        QFETCH(QRgb, pixel);
        QFETCH(QRgb, expected);
        QCOMPARE(qUnpremultiply(FrostFilter::whitenPixel(qPremultiply(pixel))), expected);

        // Through the whole layer: a uniform picture blurs to itself.
        GlassFroster layer;
        // The pixel value is part of the id, so a row cannot be served the picture cached by the
        // row before. The transparent row also requires that nothing of a new layer's veil
        // survives the change to a 64 x 48 bitmap.
        QVERIFY(layer.frost(uniform(QSize(64, 48), pixel),
                            QStringLiteral("known-%1").arg(pixel, 0, 16)));
        for (QPoint p : {QPoint(0, 0), QPoint(63, 47), QPoint(20, 30)})
            QCOMPARE(argbAt(layer.bitmap(), p.x(), p.y()), expected);
    }

    void blurMatchesDefinition_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("square") << QSize(70, 70) << QRect(0, 0, 70, 70);
        // Nine rows are fewer than the 32 of the window, so the repeated edges above and below
        // count for more than the picture itself. The thin column does the same sideways.
        QTest::newRow("wide and low") << QSize(150, 9) << QRect(0, 0, 150, 9);
        QTest::newRow("thin column") << QSize(3, 90) << QRect(0, 0, 3, 90);
        // All 1024 samples are the same pixel, so it must come out unchanged.
        QTest::newRow("single pixel") << QSize(1, 1) << QRect(0, 0, 1, 1);
        // Leaves a border on all sides that has to stay untouched, and whose pixels must not enter
        // the sums.
        QTest::newRow("inner rectangle") << QSize(90, 80) << QRect(13, 7, 50, 61);
        // Clipped to the 40 x 40 image, this leaves the 20 x 20 pixels from (20, 20) to (39, 39).
        QTest::newRow("rectangle beyond the image") << QSize(40, 40) << QRect(20, 20, 100, 100);
    }

    void blurMatchesDefinition()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, rect);
        const QImage source = noise(size, 7);
        QImage blurred = source.copy();
        // Gets the unclipped rectangle, so the filter has to do its own clipping, while the
        // reference below is given the intersection.
        FrostFilter::boxBlur(blurred, rect);
        const QImage expected = referenceBlur(source, rect.intersected(source.rect()));
        // Covers the whole image, so changes outside the rectangle count as failures too. The loop
        // names the first differing pixel and prints both values in hexadecimal.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (premultipliedAt(blurred, x, y) != premultipliedAt(expected, x, y))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2: %3 instead of %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(premultipliedAt(blurred, x, y), 8, 16)
                                         .arg(premultipliedAt(expected, x, y), 8, 16)));
    }

    void frostIsBlurThenWhiten()
    {
        const QImage source = noise(QSize(333, 97), 11);
        QImage oneGo = source.copy();
        FrostFilter::frost(oneGo, oneGo.rect());
        QImage twoSteps = source.copy();
        FrostFilter::boxBlur(twoSteps, twoSteps.rect());
        FrostFilter::whiten(twoSteps, twoSteps.rect());
        // Exact equality means the combined pass must round the blurred value before whitening it,
        // just as the two separate steps do.
        QCOMPARE(oneGo, twoSteps);
    }

    void cacheHitsAndMisses()
    {
        const QImage red = uniform(QSize(200, 100), 0xFFFF0000);
        const QImage blue = uniform(QSize(200, 100), 0xFF0000FF);
        const QImage green = uniform(QSize(200, 100), 0xFF00FF00);
        // One sample is enough: the pictures are uniform, so blurring leaves them as they are and
        // only the whitening changes the colour.
        auto shows = [](const GlassFroster &layer, QRgb colour) {
            return premultipliedAt(layer.bitmap(), 100, 50) == whitened(colour);
        };
        GlassFroster a;
        GlassFroster b;
        QVERIFY(a.frost(red, "cache-1"));
        QVERIFY(shows(a, 0xFFFF0000));
        QCOMPARE(GlassFroster::sharedId(), QStringLiteral("cache-1"));

        // Same id, cache allowed: the first rendering again, whatever the target is now.
        QVERIFY(a.frost(blue, "cache-1"));
        QVERIFY(shows(a, 0xFFFF0000));
        // The second layer has never frosted this id itself, so getting red for a blue target
        // shows that the cache is shared between layers.
        QVERIFY(b.frost(blue, "cache-1"));
        QVERIFY(shows(b, 0xFFFF0000));

        // Another id in between makes the next frost of the first id a fresh rendering.
        QVERIFY(b.frost(blue, "cache-2"));
        // Only one picture is kept: storing "cache-2" pushes out "cache-1", which is why green is
        // really rendered below.
        QVERIFY(shows(b, 0xFF0000FF));
        QVERIFY(a.frost(green, "cache-1"));
        QVERIFY(shows(a, 0xFF00FF00));

        // No cache: fresh, and it replaces the shared picture for everyone.
        QVERIFY(a.frost(blue, "cache-1", 1, false));
        QVERIFY(shows(a, 0xFF0000FF));
        QCOMPARE(GlassFroster::sharedId(), QStringLiteral("cache-1"));
        // The red target is a decoy. A fresh rendering would show red; blue proves that the
        // uncached frost above also refilled the shared picture.
        QVERIFY(b.frost(red, "cache-1"));
        QVERIFY(shows(b, 0xFF0000FF));
        QCOMPARE(premultipliedAt(GlassFroster::sharedBitmap(), 100, 50), whitened(0xFF0000FF));
    }

    void pointOffsetsTheCachedPicture()
    {
        std::unique_ptr<DisplayObject> background(halves(QSizeF(1024, 768)));
        background->setPos(55, -21); // ignored: drawn in its own coordinates
        GlassFroster unshifted;
        // Rendered under its own id and without a point, as the reference for what the item looks
        // like unshifted.
        QVERIFY(unshifted.frost(background.get(), "point-reference"));

        GlassFroster title, footer, twice;
        // This call misses the cache, so the layer shows the item unshifted and the point only
        // moves the copy put into the cache. The two hits below take that copy, the second adding
        // its own point: row 380 of title is row 400 of footer and row 420 of twice.
        QVERIFY(title.frost(background.get(), "point-bg", 1, true, QPoint(0, 20)));
        QCOMPARE(title.bitmap(), unshifted.bitmap());
        QVERIFY(footer.frost(background.get(), "point-bg"));
        QVERIFY(twice.frost(background.get(), "point-bg", 1, true, QPoint(0, 20)));
        // The bound leaves room for the largest shift: y stays below 728, so y + 40 stays inside
        // the 768 rows.
        for (int y = 0; y < 768 - 40; y += 7) {
            for (int x : {0, 300, 1023}) {
                QCOMPARE(premultipliedAt(footer.bitmap(), x, y + 20),
                         premultipliedAt(title.bitmap(), x, y));
                QCOMPARE(premultipliedAt(twice.bitmap(), x, y + 40),
                         premultipliedAt(title.bitmap(), x, y));
            }
        }
        // Above the offset the hit layer keeps the pixels it had.
        QCOMPARE(argbAt(twice.bitmap(), 500, 10), GlassFroster::VEIL);
    }

    void bitmapTargetIsCopiedToPoint()
    {
        // For an image target the point moves the picture within the layer's own bitmap, unlike an
        // item target, where a fresh rendering shifts only the cached copy.
        GlassFroster layer;
        QVERIFY(layer.frost(uniform(QSize(1024, 768), 0xFFFF0000), "point-bitmap", 1, true,
                            QPoint(0, 100)));
        // Rows above the point kept the veil, which was frosted with the rest.
        QCOMPARE(premultipliedAt(layer.bitmap(), 500, 10),
                 FrostFilter::whitenPixel(qPremultiply(GlassFroster::VEIL)));
        // The blur reaches 16 rows up and 15 down, so rows around 100 mix veil and red. Rows 10
        // and 400 are far enough from that edge to hold one colour only.
        QCOMPARE(premultipliedAt(layer.bitmap(), 500, 400), whitened(0xFFFF0000));
    }

    void sizeCapAndScreenSizedCache()
    {
        const QImage cacheBefore = GlassFroster::sharedBitmap().copy();
        GlassFroster wide;
        QVERIFY(wide.frost(uniform(QSize(4100, 40), 0xFF00FF00), "cap-wide"));
        QCOMPARE(wide.bitmap().size(), QSize(4000, 40));
        // The source rectangle reports the full width of the target, not the capped width of the
        // bitmap.
        QCOMPARE(wide.sourceRect(), QRectF(0, 0, 4100, 40));
        QCOMPARE(premultipliedAt(wide.bitmap(), 3999, 20), whitened(0xFF00FF00));
        // The cache keeps its screen size and takes only the top-left part.
        const QImage &cache = GlassFroster::sharedBitmap();
        QCOMPARE(cache.size(), QSize(1024, 768));
        QCOMPARE(premultipliedAt(cache, 1023, 20), whitened(0xFF00FF00));
        // The picture is only 40 rows high, so row 100 of the cache must still hold what was there
        // before this test's first frost.
        QCOMPARE(premultipliedAt(cache, 1023, 100), premultipliedAt(cacheBefore, 1023, 100));

        GlassFroster tall;
        QVERIFY(tall.frost(uniform(QSize(30, 4001), 0xFF0000FF), "cap-tall"));
        QCOMPARE(tall.bitmap().size(), QSize(30, 4000));

        // The same oversized target again keeps the capped bitmap rather than remaking it.
        const qint64 key = wide.bitmap().cacheKey();
        // A new id makes this a real rendering, so the test covers reuse of the bitmap and not a
        // cache hit.
        QVERIFY(wide.frost(uniform(QSize(4100, 40), 0xFF00FF00), "cap-wide-2"));
        // The upper half of a QImage cache key identifies the pixel data and the lower half
        // changes when it is modified. Comparing only the upper half allows repainting in place
        // but not a new allocation.
        QCOMPARE(wide.bitmap().cacheKey() >> 32, key >> 32);
    }

    void impossibleBitmap()
    {
        GlassFroster layer;
        // An image with zero width is null. The failed frost also drops the veil bitmap the layer
        // started with.
        QVERIFY(!layer.frost(QImage(0, 10, QImage::Format_ARGB32_Premultiplied), "empty"));
        QCOMPARE(layer.errorString(), QStringLiteral("GlassFroster.resetBitmap\t Errored"));
        QVERIFY(layer.bitmap().isNull());

        // An item with no children and no contents has no area to make a bitmap from, so it fails
        // in the same way as the empty image.
        DisplayObject nothing;
        QVERIFY(!layer.frost(&nothing, "nothing"));
        QCOMPARE(layer.errorString(), GlassFroster::RESET_BITMAP_ERROR);

        // Nothing drawn while it has no bitmap.
        QImage screen(200, 200, QImage::Format_RGB32);
        screen.fill(Qt::black);
        QGraphicsScene scene(0, 0, 200, 200);
        auto *shown = new GlassFroster;
        scene.addItem(shown);
        QVERIFY(!shown->frost(QImage(), "null"));
        QPainter painter(&screen);
        scene.render(&painter, QRectF(0, 0, 200, 200), QRectF(0, 0, 200, 200));
        painter.end();
        // A layer that still had its veil would give 192 grey here instead of black.
        QCOMPARE(screen.pixel(100, 100), qRgb(0, 0, 0));

        // A later frost of a real target recovers.
        QVERIFY(layer.frost(uniform(QSize(10, 10), 0xFFFFFFFF), "recovered"));
        QVERIFY(layer.errorString().isEmpty());
        QCOMPARE(layer.bitmap().size(), QSize(10, 10));
    }

    void scaleRule()
    {
        // Left half red, right half blue, 200 x 100, shown at half size.
        DisplayObject target;
        new FilledRect(QSizeF(100, 100), Qt::red, &target);
        (new FilledRect(QSizeF(100, 100), Qt::blue, &target))->setX(100);
        // Without a scale argument the frost uses the target's own scale, so 200 x 100 at 0.5
        // needs a bitmap of 100 x 50. The colours then meet at x = 50, and the samples at 5 and 95
        // lie beyond the reach of the blur across that line.
        target.setScale(0.5);
        GlassFroster layer;
        QVERIFY(layer.frost(&target, "scale-own"));
        QCOMPARE(layer.matrix().m11(), 0.5);
        QCOMPARE(layer.bitmap().size(), QSize(100, 50));
        QCOMPARE(premultipliedAt(layer.bitmap(), 5, 25), whitened(0xFFFF0000));
        QCOMPARE(premultipliedAt(layer.bitmap(), 95, 25), whitened(0xFF0000FF));

        // Each call draws at its own scale: at 2 only the red quarter fits in 100 x 50.
        QVERIFY(layer.frost(&target, "scale-double", 2));
        // At scale 2 the red half alone is 200 pixels wide, so the last column of the 100-pixel
        // bitmap is still red.
        QCOMPARE(layer.matrix().m11(), 2.0);
        QCOMPARE(premultipliedAt(layer.bitmap(), 95, 25), whitened(0xFFFF0000));
        QVERIFY(layer.frost(&target, "scale-own-again"));
        QCOMPARE(premultipliedAt(layer.bitmap(), 95, 25), whitened(0xFF0000FF));
    }

    void resizeAtOnce()
    {
        GlassFroster layer;
        QSignalSpy resized(&layer, &GlassFroster::resized);
        layer.resize(10, 20, 300, 60);
        QCOMPARE(resized.count(), 1);
        QCOMPARE(layer.frostedRegion(), QRect(10, 20, 300, 60));
        QCOMPARE(layer.maskRect(), QRectF(10, 20, 300, 60));
        QCOMPARE(layer.boundingRect(), QRectF(10, 20, 300, 60));
        // The on-screen bitmap stays clipped to the screen.
        layer.resize(-50, 700, 2000, 500);
        // From x = -50 to 1950 only 0 to 1024 is on screen, and from y = 700 to 1200 only 700 to
        // 768, hence a height of 68.
        QCOMPARE(layer.boundingRect(), QRectF(0, 700, 1024, 68));
        QCOMPARE(resized.count(), 2);
    }

    void resizeAnimated()
    {
        GlassFroster layer;
        layer.resize(0, 0, 100, 100);
        // Created after the first resize so that its signal is not counted.
        QSignalSpy resized(&layer, &GlassFroster::resized);
        layer.resize(200, 100, 400, 300, true);
        // The region reports its final value as soon as the animation starts; only the mask
        // travels, and the signal waits until it has arrived.
        QCOMPARE(layer.frostedRegion(), QRect(200, 100, 400, 300));
        QCOMPARE(resized.count(), 0);
        _driver->advanceBy(120);
        const QRectF midway = layer.maskRect();
        QVERIFY(midway.x() > 0 && midway.x() < 200);
        QVERIFY(midway.width() > 100 && midway.width() < 400);
        QCOMPARE(resized.count(), 0);
        // Brings the total to 270 ms, by which time the animation must have finished. The further
        // 500 ms below check that the signal is not sent again.
        _driver->advanceBy(150);
        QCOMPARE(resized.count(), 1);
        QCOMPARE(layer.maskRect(), QRectF(200, 100, 400, 300));
        _driver->advanceBy(500);
        QCOMPARE(resized.count(), 1);
    }

    void newRequestReplacesRunningAnimation()
    {
        GlassFroster layer;
        layer.resize(0, 0, 100, 100);
        QSignalSpy resized(&layer, &GlassFroster::resized);
        layer.resize(400, 0, 100, 100, true);
        _driver->advanceBy(120);
        const qreal from = layer.maskRect().x();
        QVERIFY(from > 0 && from < 400);

        // Animated again: it continues from where the mask is, towards the new region.
        layer.resize(0, 300, 100, 100, true);
        _driver->advanceBy(16);
        QVERIFY(layer.maskRect().x() <= from);
        // After 16 ms the mask may have moved only a little from where it was. A jump straight to
        // the new x of 0 would fail this lower bound.
        QVERIFY(layer.maskRect().x() > from / 2);
        _driver->advanceBy(300);
        QCOMPARE(layer.maskRect(), QRectF(0, 300, 100, 100));
        // The animation that was replaced must not report its own end, so two animated requests
        // give one signal.
        QCOMPARE(resized.count(), 1);

        // At once while animating: it is there now, and the animation is gone.
        layer.resize(500, 500, 50, 50, true);
        _driver->advanceBy(100);
        layer.resize(10, 10, 20, 20);
        QCOMPARE(layer.maskRect(), QRectF(10, 10, 20, 20));
        QCOMPARE(resized.count(), 2);
        // Long enough for a leftover animation to pull the mask back towards 500 or to signal a
        // second time.
        _driver->advanceBy(400);
        QCOMPARE(layer.maskRect(), QRectF(10, 10, 20, 20));
        QCOMPARE(resized.count(), 2);
    }

    void positionMovesTheRegion()
    {
        GlassFroster layer;
        layer.resize(20, 30, 300, 60);
        QSignalSpy resized(&layer, &GlassFroster::resized);
        layer.setY(100);
        QCOMPARE(layer.frostedRegion(), QRect(20, 100, 300, 60));
        QCOMPARE(resized.count(), 1);
        // The layer itself stays at the origin: a new position is turned into a move of the
        // region, so the bitmap does not shift along with it.
        QCOMPARE(layer.pos(), QPointF(0, 0));
        QCOMPARE(layer.y(), 0.0);

        // Goes through the Qt property system, as a property animation would. The call returns
        // true only if the property is declared and accepts the value.
        QVERIFY(layer.setProperty("x", 50));
        QCOMPARE(layer.frostedRegion(), QRect(50, 100, 300, 60));
        QCOMPARE(layer.x(), 0.0);
        QCOMPARE(resized.count(), 2);

        // Through the item interface too.
        static_cast<QGraphicsItem &>(layer).setPos(7, 0);
        // setPos() is not virtual, so this call goes past any setter of the layer. The y of 0
        // equals the item's position and leaves the region at 100, whereas setX(0) below does move
        // it to 0.
        QCOMPARE(layer.frostedRegion(), QRect(7, 100, 300, 60));
        QCOMPARE(layer.pos(), QPointF(0, 0));
        layer.setX(0);
        QCOMPARE(layer.frostedRegion(), QRect(0, 100, 300, 60));
        QCOMPARE(resized.count(), 4);
    }

    void showsOnlyInsideTheRegion()
    {
        QGraphicsScene scene(0, 0, 1024, 768);
        scene.setBackgroundBrush(Qt::black);
        auto *layer = new GlassFroster;
        scene.addItem(layer);
        QVERIFY(layer->frost(uniform(QSize(1024, 768), 0xFF000000), "region-black"));
        // Covers columns 100 to 299 and rows 100 to 149. Frosted black is 191 grey, so inside it
        // differs from the black background; (50, 120) lies to the left of the region and (150,
        // 160) below it.
        layer->resize(100, 100, 200, 50);
        QImage screen(1024, 768, QImage::Format_RGB32);
        QPainter painter(&screen);
        scene.render(&painter);
        painter.end();
        QCOMPARE(screen.pixel(150, 120), qRgb(191, 191, 191));
        QCOMPARE(screen.pixel(50, 120), qRgb(0, 0, 0));
        QCOMPARE(screen.pixel(150, 160), qRgb(0, 0, 0));
    }

    void takesNoPointerInput()
    {
        GlassFroster layer;
        // With no accepted buttons, the scene passes mouse presses on to the items beneath the
        // layer.
        QCOMPARE(layer.acceptedMouseButtons(), Qt::NoButton);
    }
};

// Creates the application object and runs the tests. The moc output is included afterwards because
// the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestGlassFroster)
#include "tst_glassfroster.moc"
