// Visual check of the frosted glass: renders a frosted layer over a sample picture and
// over a scrolled list to PNG files (in <build>/visual/toolkit/), next to the same scenes
// without frost, and checks that the frosted parts are lighter and smoother than what
// lies below while everything outside them is left untouched.

#include "artwork/artwork.h"
#include "core/constants.h"
#include "platform/displayobject.h"
#include "platform/stage.h"
#include "toolkit/filledrect.h"
#include "toolkit/glassfroster.h"
#include "toolkit/iphonescroll.h"
#include "toolkit/tilebox.h"

#include <QDir>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTest>

namespace {

// A playground in a park, drawn: sky, trees, a climbing tower with a slide, swings, sand.
QImage playgroundPicture(QSize size)
{
    // The image starts uninitialised, but the sky down to 0.6 of the height and the grass from
    // 0.55 on cover all of it. The 32-bit format is what lets the grain loop read a row as quint32
    // values.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Places are fractions of the size, so one drawing serves as the 1024 by 811 photograph and
    // the 294 by 164 thumbnail. Some sizes, such as the sun's radius of 46, are in pixels and look
    // larger in the thumbnail.
    const qreal w = size.width(), h = size.height();
    QLinearGradient sky(0, 0, 0, h * 0.6);
    sky.setColorAt(0, QColor(58, 120, 196));
    sky.setColorAt(1, QColor(170, 208, 236));
    p.fillRect(QRectF(0, 0, w, h * 0.6), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 236, 160));
    p.drawEllipse(QPointF(w * 0.82, h * 0.14), 46, 46);
    // The fixed seed makes the picture repeatable. Trees and grain draw from the same sequence, so
    // one more call among the trees changes all the grain.
    QRandomGenerator random(42);
    for (int i = 0; i < 14; ++i) {
        const qreal x = random.bounded(int(w)), r = 50 + random.bounded(60);
        p.setBrush(QColor::fromHsv(95 + random.bounded(30), 150 + random.bounded(80),
                                   90 + random.bounded(60)));
        // The crown reaches below the line where the grass begins: with r = 100 it goes from 120
        // above to 40 below. The grass is painted afterwards and hides that lowest quarter.
        p.drawEllipse(QPointF(x, h * 0.55 - r * 0.4), r, r * 0.8);
    }
    QLinearGradient grass(0, h * 0.55, 0, h);
    grass.setColorAt(0, QColor(92, 160, 64));
    grass.setColorAt(1, QColor(52, 110, 40));
    p.fillRect(QRectF(0, h * 0.55, w, h * 0.45), grass);
    p.setBrush(QColor(222, 196, 140));
    p.drawEllipse(QRectF(w * 0.12, h * 0.66, w * 0.76, h * 0.3));
    // Tower: posts, deck, roof; a yellow slide; a red climbing wall.
    p.setBrush(QColor(40, 70, 140));
    for (qreal x : {w * 0.30, w * 0.42})
        p.drawRect(QRectF(x, h * 0.32, 14, h * 0.42));
    p.setBrush(QColor(236, 122, 30));
    p.drawRect(QRectF(w * 0.29, h * 0.50, w * 0.15, 18));
    QPainterPath roof;
    roof.moveTo(w * 0.27, h * 0.33);
    roof.lineTo(w * 0.365, h * 0.20);
    roof.lineTo(w * 0.46, h * 0.33);
    p.setBrush(QColor(200, 40, 50));
    p.drawPath(roof);
    QPainterPath slide;
    slide.moveTo(w * 0.44, h * 0.52);
    slide.cubicTo(w * 0.52, h * 0.55, w * 0.56, h * 0.72, w * 0.66, h * 0.76);
    slide.lineTo(w * 0.66, h * 0.79);
    slide.cubicTo(w * 0.55, h * 0.76, w * 0.51, h * 0.60, w * 0.44, h * 0.56);
    p.setBrush(QColor(250, 204, 40));
    p.drawPath(slide);
    p.setBrush(QColor(210, 50, 60));
    p.drawRect(QRectF(w * 0.20, h * 0.52, w * 0.09, h * 0.2));
    p.setBrush(QColor(250, 250, 250));
    for (int i = 0; i < 6; ++i)
        p.drawEllipse(QPointF(w * 0.215 + (i % 3) * 22, h * 0.56 + (i / 3) * 40), 5, 5);
    // Swing frame and seats.
    p.setPen(QPen(QColor(60, 60, 70), 9));
    p.drawLine(QPointF(w * 0.68, h * 0.74), QPointF(w * 0.74, h * 0.38));
    p.drawLine(QPointF(w * 0.86, h * 0.74), QPointF(w * 0.80, h * 0.38));
    p.drawLine(QPointF(w * 0.72, h * 0.38), QPointF(w * 0.82, h * 0.38));
    p.setPen(QPen(QColor(30, 30, 30), 2));
    for (qreal x : {w * 0.75, w * 0.79}) {
        p.drawLine(QPointF(x, h * 0.38), QPointF(x, h * 0.62));
        p.fillRect(QRectF(x - 14, h * 0.62, 28, 7), QColor(20, 120, 200));
    }
    // The painter has to finish before the loop below writes to the pixels directly.
    p.end();
    // Fine grain, as in a photograph.
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // bounded(17) gives 0 to 16, so d runs from -8 to 8. One value shifts all three
            // channels, which changes the brightness rather than the tint, and the clamp keeps 250
            // + 8 at 255. The grain also gives flat areas some contrast for the frost to smooth
            // away.
            const int d = int(random.bounded(17)) - 8;
            const QColor c = QColor::fromRgb(line[x]);
            line[x] = qRgb(std::clamp(c.red() + d, 0, 255), std::clamp(c.green() + d, 0, 255),
                           std::clamp(c.blue() + d, 0, 255));
        }
    }
    return image;
}

QImage render(QGraphicsScene &scene)
{
    // Not filled beforehand, so a scene must cover the whole area itself; both tests lay a
    // full-size layer at the bottom.
    QImage image(1024, 768, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Source and target are the same rectangle, so one scene unit is one pixel and the checks can
    // use scene coordinates on the image.
    scene.render(&painter, QRectF(0, 0, 1024, 768), QRectF(0, 0, 1024, 768));
    return image;
}

double luminance(QRgb c)
{
    // The weights add up to 1, so the result keeps the channels' range of 0 to 255.
    return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c);
}

// Both fields hold running sums while measure() works and become averages at its end.
struct Measure
{
    double meanLuminance = 0;
    double contrast = 0; // mean difference of horizontally neighbouring pixels
};

// The rectangle must lie inside the image and be at least two pixels wide; with a single column
// nothing is counted and the division has no valid result.
Measure measure(const QImage &image, const QRect &rect)
{
    Measure m;
    double count = 0;
    // right() is the last column inside the rectangle, and the loop stops before it so that x + 1
    // stays inside too. For x = 20 and width 430, x ends at 448 and its neighbour is 449.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x < rect.right(); ++x) {
            const double l = luminance(image.pixel(x, y));
            m.meanLuminance += l;
            m.contrast += std::abs(l - luminance(image.pixel(x + 1, y)));
            ++count;
        }
    m.meanLuminance /= count;
    m.contrast /= count;
    return m;
}

QString outputDir()
{
    QString base = qEnvironmentVariable("CORVELLA_BINARY_DIR");
    // Without the build folder in the environment, the pictures go to the system's temporary
    // folder.
    if (base.isEmpty())
        base = QDir::tempPath();
    const QString dir = base + QStringLiteral("/visual/toolkit");
    QDir().mkpath(dir);
    return dir;
}

QGraphicsSimpleTextItem *text(const QString &s, qreal px, int weight, QColor colour,
                              QGraphicsItem *parent)
{
    // The parent owns the item; it is returned so that the caller can place it.
    auto *item = new QGraphicsSimpleTextItem(s, parent);
    item->setFont(Artwork::font(px, weight));
    item->setBrush(colour);
    return item;
}

} // namespace

// Both tests render a scene without frost, add the glass, render again and hand the two images to
// checkFrost(). Nothing else may move or change between the two renderings, because the parts
// outside the glass are compared exactly.
class TestFrostVisual : public QObject
{
    Q_OBJECT

    // Frosted where the regions are, untouched elsewhere.
    void checkFrost(const QImage &plain, const QImage &frosted, const QList<QRect> &regions,
                    const QList<QRect> &untouched)
    {
        for (const QRect &r : regions) {
            const Measure below = measure(plain, r);
            const Measure glass = measure(frosted, r);
            // The glass must be more than 40 levels lighter: 100 below needs over 140 above. A
            // region whose mean is already 215 or more cannot pass, so the regions have to lie
            // over darker content.
            QVERIFY2(
                glass.meanLuminance > below.meanLuminance + 40,
                qPrintable(
                    QStringLiteral("%1 -> %2").arg(below.meanLuminance).arg(glass.meanLuminance)));
            // Less than a quarter of the contrast may remain: 8 below allows under 2. A region
            // without any contrast cannot pass, as the comparison is strict.
            QVERIFY2(
                glass.contrast < below.contrast / 4,
                qPrintable(QStringLiteral("%1 -> %2").arg(below.contrast).arg(glass.contrast)));
        }
        for (const QRect &r : untouched)
            QCOMPARE(frosted.copy(r), plain.copy(r));
    }

private slots:
    void initTestCase()
    {
        Constants::resetScreenSize();
        // Loaded before any test makes a text item, since text() takes its fonts from Artwork.
        Artwork::loadFonts();
    }

    void frostedGlassOverPicture()
    {
        QGraphicsScene scene(0, 0, 1024, 768);
        auto *background = new DisplayObject;
        auto *photo =
            new QGraphicsPixmapItem(QPixmap::fromImage(playgroundPicture({1024, 811})), background);
        photo->setTransformationMode(Qt::SmoothTransformation);
        scene.addItem(background);
        // Centres the taller photograph: (768 - 811) / 2 = -21.5, so it reaches past both the
        // upper and the lower edge.
        background->setY((768 - 811) / 2.0);
        const QImage plain = render(scene);

        // As the case-study screen does: a title box and a footer over the photograph,
        // the second layer taking the picture from the shared cache.
        auto *layers = new DisplayObject;
        scene.addItem(layers);
        auto *title = new GlassFroster(layers);
        auto *footer = new GlassFroster(layers);
        const QString id = QStringLiteral("visual-background");
        // The offset is cut to whole pixels, and int() drops the fraction: -21.5 becomes -21.
        QVERIFY(title->frost(background, id, 1, true, QPoint(0, int(background->y()))));
        // Comes after the title's call with the same id, so that a picture is already there to
        // share.
        QVERIFY(footer->frost(background, id));
        QCOMPARE(GlassFroster::sharedId(), id);
        title->resize(20, 30, 430, 112);
        footer->resize(0, 668, 1024, 100);
        // Rendered before the words are added. Dark letters on the glass would lower its mean and
        // raise its contrast, so the check uses this image, and the one with words is only saved.
        const QImage glassOnly = render(scene);
        auto *words = new DisplayObject;
        scene.addItem(words);
        text(QStringLiteral("Riverside Commons"), 40, QFont::Bold, QColor(0x33, 0x33, 0x33), words)
            ->setPos(40, 40);
        text(QStringLiteral("Portland, Oregon"), 24, QFont::Normal, QColor(0x59, 0x59, 0x59), words)
            ->setPos(40, 96);
        text(QStringLiteral("Details     Gallery     Videos     Components"), 20, QFont::Medium,
             QColor(0x59, 0x59, 0x59), words)
            ->setPos(470, 705);
        const QImage frosted = render(scene);

        const QString dir = outputDir();
        QVERIFY(plain.save(dir + QStringLiteral("/frost-picture-plain.png")));
        QVERIFY(frosted.save(dir + QStringLiteral("/frost-picture.png")));
        // The untouched areas fit exactly between the layers: the title ends at 30 + 112 = 142 and
        // the footer starts at 142 + 526 = 668. To the right of the title, 450 + 574 = 1024.
        checkFrost(plain, glassOnly, {QRect(20, 30, 430, 112), QRect(0, 668, 1024, 100)},
                   {QRect(0, 142, 1024, 526), QRect(450, 0, 574, 142)});
    }

    void frostedBarOverScrolledList()
    {
        Stage stage(QSize(1024, 768));
        // Frames are advanced by hand below, so the flick takes the same number of them on any
        // machine.
        stage.setTickerRunning(false);
        QGraphicsScene &scene = *stage.scene();
        // The search screen's arrangement: the scrolled layer with the results, and a
        // frosted bar over its top 100 pixels.
        auto *layer = new DisplayObject(stage.root());
        new FilledRect(QSizeF(1024, 768), QColor(0x33, 0x33, 0x33), layer);
        auto *canvas = new FilledRect(QSizeF(1024, 768), Qt::white, layer);
        auto *results = new DisplayObject(layer);
        auto *grid = new TileBox(results);
        // Room for three tiles in a row: 3 * 300 + 2 * 16 = 932. With 45 pixels on either side, 45
        // + 934 + 45 fills the width of 1024.
        grid->setWidth(934);
        grid->setHorizontalGap(16);
        grid->setVerticalGap(16);
        results->setX(45);
        const QImage picture = playgroundPicture({294, 164});
        for (int i = 0; i < 18; ++i) {
            auto *tile = new FilledRect(QSizeF(300, 230), Qt::white);
            // Every second tile shows the picture mirrored, so that neighbours differ.
            auto *thumb = new QGraphicsPixmapItem(
                QPixmap::fromImage(i % 2 ? picture.mirrored(true, false) : picture), tile);
            thumb->setPos(3, 3);
            auto *band =
                new FilledRect(QSizeF(294, 56), QColor::fromHsv((i * 40) % 360, 90, 120), tile);
            band->setPos(3, 170);
            text(QStringLiteral("Design %1").arg(1200 + i * 7), 18, QFont::Bold, Qt::white, tile)
                ->setPos(12, 176);
            text(QStringLiteral("Lakeside, Maine"), 13, QFont::Normal, QColor(230, 230, 230), tile)
                ->setPos(12, 201);
            grid->addChild(tile);
        }
        // Called once all the tiles are in, and before the scroller is given the list.
        grid->layout();

        // Declared after the stage, so it is destroyed first and never outlives the items it
        // points to.
        IPhoneScroll scroller;
        scroller.setOffsetY(120);
        scroller.setTarget(results, canvas);
        scroller.setDir(IPhoneScroll::VERT);
        scroller.activate();
        // A flick upwards; the list coasts and comes to rest under the bar.
        scroller.press({500, 600});
        for (int i = 0; i < 5; ++i) {
            // Moves 40 pixels up in each of five frames, from 600 to 400, with a frame between
            // moves so that the drag is spread over time.
            scroller.move({500, 600 - 40.0 * (i + 1)});
            stage.advanceFrame();
        }
        scroller.release();
        // The limit of 200 frames turns a list that does not settle into a failed check below
        // instead of an endless loop. The list has to rest, or the two renderings would show it at
        // different places.
        for (int i = 0; i < 200 && scroller.isTicking(); ++i)
            stage.advanceFrame();
        QVERIFY(!scroller.isTicking());
        // Makes sure the flick really carried the list upwards. If only the white canvas lay under
        // the bar, it could not become 40 levels lighter.
        QVERIFY(scroller.position() < -100);
        const QImage plain = render(scene);

        auto *bar = new GlassFroster(stage.root());
        // The bar hangs from the stage's root, beside the layer and not in it, so it is not part
        // of the picture it frosts.
        QVERIFY(bar->frost(layer, QStringLiteral("visual-search-bar"), 1, false));
        bar->resize(0, 0, 1024, 100);
        auto *field = new FilledRect(QSizeF(360, 44), Qt::white, stage.root());
        field->setCornerRadius(6);
        field->setPos(60, 28);
        text(QStringLiteral("Search Keyword or Design #"), 16, QFont::Normal,
             QColor(0x93, 0x93, 0x93), field)
            ->setPos(14, 12);
        const QImage frosted = render(scene);

        const QString dir = outputDir();
        QVERIFY(plain.save(dir + QStringLiteral("/frost-list-plain.png")));
        QVERIFY(frosted.save(dir + QStringLiteral("/frost-list.png")));
        // The region starts at 440 to stay clear of the white search field, which ends at 60 + 360
        // = 420. Everything below the bar, 100 + 668 = 768, must be unchanged.
        checkFrost(plain, frosted, {QRect(440, 0, 584, 100)}, {QRect(0, 100, 1024, 668)});
    }
};

QTEST_MAIN(TestFrostVisual)
#include "tst_frostvisual.moc"
