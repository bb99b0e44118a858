// Every screen of the real application shot offscreen at three window sizes, and the
// shots read back: each text of a table of known labels against what is behind it (the
// WCAG contrast ratio of the colours sampled in the shot), no black band along the
// window's edges, and the controls at the screen's far ends inside the shot.

#include "support/appscriptrun.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRectF>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The window sizes: the design's 4:3, a 16:10 tablet, and 4:3 at twice the pixels.
const QList<QSize> &windowSizes()
{
    static const QList<QSize> sizes{{1024, 768}, {1280, 800}, {2048, 1536}};
    return sizes;
}

QString sizeName(QSize s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// The scene keeps the design's 768-point height and takes the window's shape.
constexpr qreal DESIGN_WIDTH = 1024;
constexpr qreal DESIGN_HEIGHT = 768;

qreal sceneWidth(QSize window)
{
    return DESIGN_HEIGHT * window.width() / window.height();
}

// The screens, each shot once per size. The sample catalogue's eleventh explore design
// has an age code, a location, a disclaimer, colours and a gallery.
const QStringList &screensScript()
{
    static const QStringList lines{
        "wait-ready",
        "wait 600",
        "shot explore.png",
        "open @11",
        "wait 1500",
        "shot study-home.png",
        "section details",
        "wait 1000",
        "shot study-details.png",
        "section components",
        "wait 1000",
        "shot study-components.png",
        "section gallery",
        "wait 1500",
        "shot study-gallery.png",
        "section home",
        "wait 600",
        "state panel_search",
        "wait 600",
        "results",
        "wait 1000",
        "shot search-results.png",
        "keyword zzzqqq",
        "wait 1000",
        "shot search-empty.png",
        "state panel_videos",
        "wait 1800",
        "shot videos.png",
        "state panel_info",
        "wait 1000",
        "shot info.png",
        "state panel_contact",
        "wait 1000",
        "shot contact.png",
        "state panel_info",
        "wait 800",
        "info-button scan",
        "wait 1500",
        "shot scan.png",
        "quit",
    };
    return lines;
}

// The update dialog, shown when the content server cannot be reached.
const QStringList &dialogScript()
{
    static const QStringList lines{"wait-ready", "wait-dialog ioError 15000", "wait 900",
                                   "shot dialog.png", "quit"};
    return lines;
}

// Where a label's x is measured from when the scene is wider than the design: the left
// edge of the scene, its right edge, or the middle of the content beside the sidebar.
// Lists whose tiles grow with the width give a rectangle of their own for that scene.
enum class Anchor { Left, Right, Centre };

struct Label
{
    const char *shot;
    const char *name;
    Anchor anchor;
    QRectF design; // scene points of the 1024-point-wide layout
    QRectF wide;   // scene points of the 1228.8-point-wide layout (1280x800), if not anchored
    bool large;    // at least 24 px, or bold and at least 18.66 px: 3:1 is enough
};

// The labels sampled on each screen: a box around the text with some of its background,
// none of any other text or picture.
const std::vector<Label> &labels()
{
    static const std::vector<Label> all{
        {"explore", "sidebar: Home (idle)", Anchor::Left, {8, 54, 40, 12}, {}, false},
        {"explore", "sidebar: Explore (on show)", Anchor::Left, {4, 138, 48, 12}, {}, false},
        {"explore", "section heading", Anchor::Left, {75, 632, 195, 24}, {}, true},
        {"study-home", "title", Anchor::Left, {95, 44, 240, 36}, {}, true},
        {"study-home", "location", Anchor::Left, {95, 83, 150, 17}, {}, false},
        {"study-home", "footer: Home (active)", Anchor::Right, {594, 750, 34, 12}, {}, false},
        {"study-home", "footer: Details (idle)", Anchor::Right, {676, 750, 38, 12}, {}, false},
        {"study-home", "footer: Components (idle)", Anchor::Right, {830, 750, 66, 12}, {}, false},
        {"study-home", "footer: Share (its far end)", Anchor::Right, {929, 750, 36, 12}, {}, false},
        {"study-home", "sidebar: Back (last button)", Anchor::Left, {10, 734, 36, 12}, {}, false},
        {"study-home", "age badge: years", Anchor::Left, {76, 745, 20, 8}, {}, false},
        {"study-home", "age badge: ages", Anchor::Left, {72, 734, 28, 10}, {}, false},
        {"study-details", "body", Anchor::Centre, {249, 152, 580, 20}, {}, false},
        {"study-details", "field heading", Anchor::Centre, {249, 284, 110, 15}, {}, false},
        {"study-details", "field value", Anchor::Centre, {249, 303, 80, 16}, {}, false},
        {"study-details", "footer: title", Anchor::Left, {152, 728, 110, 16}, {}, false},
        {"study-details", "footer: location", Anchor::Left, {152, 747, 115, 14}, {}, false},
        {"study-components", "intro (bold)", Anchor::Centre, {219, 82, 290, 15}, {}, false},
        {"study-components", "list heading", Anchor::Centre, {219, 154, 52, 15}, {}, false},
        {"study-components", "list item", Anchor::Centre, {259, 173, 125, 17}, {}, false},
        {"study-components", "field heading", Anchor::Centre, {539, 82, 90, 15}, {}, false},
        {"study-components", "field value", Anchor::Centre, {539, 176, 62, 16}, {}, false},
        {"study-gallery", "footer: Gallery (active)", Anchor::Right, {760, 750, 38, 12}, {}, false},
        {"search-results",
         "keyword field: hint",
         Anchor::Left,
         {106, 45, 190, 16},
         {121, 44, 192, 17},
         false},
        {"search-results",
         "drop-down: Age Range",
         Anchor::Left,
         {355, 45, 80, 16},
         {423, 44, 72, 16},
         false},
        {"search-results",
         "Clear All",
         Anchor::Right,
         {930, 45, 55, 16},
         {1119, 44, 56, 16},
         false},
        {"search-results",
         "tile: name",
         Anchor::Left,
         {88, 247, 200, 16},
         {106, 274, 230, 19},
         false},
        {"search-results",
         "tile: location",
         Anchor::Left,
         {88, 268, 110, 12},
         {106, 299, 125, 15},
         false},
        {"search-empty", "no results: heading", Anchor::Centre, {352, 253, 320, 26}, {}, true},
        {"search-empty", "no results: advice", Anchor::Centre, {396, 290, 232, 16}, {}, false},
        {"search-empty",
         "keyword field: text",
         Anchor::Left,
         {106, 45, 60, 16},
         {121, 44, 70, 17},
         false},
        {"videos", "section heading", Anchor::Left, {76, 33, 190, 25}, {84, 35, 192, 25}, true},
        {"videos", "tile: name", Anchor::Left, {237, 96, 130, 36}, {278, 98, 154, 38}, false},
        {"videos", "tile: location", Anchor::Left, {237, 139, 125, 13}, {278, 151, 149, 15}, false},
        {"videos", "tile: Learn more", Anchor::Left, {250, 207, 65, 15}, {293, 233, 79, 15}, false},
        {"info", "title", Anchor::Left, {44, 45, 180, 35}, {}, true},
        {"info", "topic on show", Anchor::Left, {75, 112, 140, 18}, {}, false},
        {"info", "other topic", Anchor::Left, {157, 253, 60, 18}, {}, false},
        {"info", "body", Anchor::Left, {240, 112, 400, 18}, {}, false},
        {"info", "button: Check for updates", Anchor::Left, {80, 465, 120, 14}, {}, false},
        {"info", "switch: label", Anchor::Left, {44, 578, 90, 14}, {}, false},
        {"info", "switch: hint", Anchor::Left, {44, 598, 125, 11}, {}, false},
        {"info", "version", Anchor::Left, {94, 737, 75, 12}, {}, false},
        {"info", "maker's address", Anchor::Left, {497, 720, 130, 16}, {}, false},
        {"contact", "title", Anchor::Left, {44, 45, 130, 35}, {}, true},
        {"contact", "link", Anchor::Left, {395, 225, 210, 20}, {}, false},
        {"contact", "telephone number", Anchor::Left, {455, 320, 150, 20}, {}, false},
        {"contact", "last link", Anchor::Left, {440, 525, 165, 20}, {}, false},
        {"scan", "status line", Anchor::Centre, {240, 708, 600, 18}, {}, false},
        {"scan", "Scan button", Anchor::Right, {858, 343, 55, 24}, {960, 346, 53, 23}, true},
        {"dialog", "title", Anchor::Centre, {316, 240, 305, 26}, {}, true},
        {"dialog", "message", Anchor::Centre, {316, 280, 470, 18}, {}, false},
    };
    return all;
}

// WCAG relative luminance of an sRGB colour.
double luminance(QRgb rgb)
{
    const auto channel = [](int v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

struct Sample
{
    QColor text;
    QColor background;
    double ratio = 1;
};

// The background is the median colour of the box (text covers less than half of it);
// the text is the colour farthest from it in luminance, on the lighter or darker side,
// leaving out the few most extreme pixels so that a stray pixel cannot decide. Edges
// that anti-aliasing lightens only make the measured ratio smaller than the true one.
Sample sample(const QImage &image, const QRect &box)
{
    std::vector<std::pair<double, QRgb>> pixels;
    const QRect clipped = box & image.rect();
    pixels.reserve(size_t(clipped.width()) * size_t(clipped.height()));
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QRgb rgb = image.pixel(x, y);
            pixels.emplace_back(luminance(rgb), rgb);
        }
    Sample s;
    if (pixels.size() < 16)
        return s;
    std::sort(pixels.begin(), pixels.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    const size_t n = pixels.size();
    const size_t skip = std::max<size_t>(2, n / 500);
    const auto &median = pixels[n / 2];
    const auto &dark = pixels[skip];
    const auto &light = pixels[n - 1 - skip];
    const double darker = (median.first + 0.05) / (dark.first + 0.05);
    const double lighter = (light.first + 0.05) / (median.first + 0.05);
    s.background = QColor(median.second);
    s.text = QColor(darker > lighter ? dark.second : light.second);
    s.ratio = std::max(darker, lighter);
    return s;
}

QRect toShot(const Label &label, QSize window)
{
    const qreal width = sceneWidth(window);
    const qreal scale = window.height() / DESIGN_HEIGHT;
    QRectF r = label.design;
    if (width != DESIGN_WIDTH) {
        if (!label.wide.isEmpty())
            r = label.wide;
        else if (label.anchor == Anchor::Right)
            r.translate(width - DESIGN_WIDTH, 0);
        else if (label.anchor == Anchor::Centre)
            r.translate((width - DESIGN_WIDTH) / 2, 0);
    }
    return QRectF(r.topLeft() * scale, r.size() * scale).toAlignedRect();
}

// The share of a line of pixels that is black (every channel below 8).
double blackShare(const QImage &image, bool row, int at)
{
    const int length = row ? image.width() : image.height();
    int black = 0;
    for (int i = 0; i < length; ++i) {
        const QRgb p = row ? image.pixel(i, at) : image.pixel(at, i);
        if (qRed(p) < 8 && qGreen(p) < 8 && qBlue(p) < 8)
            ++black;
    }
    return double(black) / length;
}

} // namespace

class TestContrast : public QObject
{
    Q_OBJECT

    QTemporaryDir _tmp;
    QHash<QString, QImage> _shots; // "1280x800/explore.png"

    QString folder(QSize s) const { return _tmp.filePath(sizeName(s)); }

    QImage shot(QSize s, const QString &name) const
    {
        return _shots.value(sizeName(s) + QLatin1Char('/') + name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_tmp.isValid());
        QVERIFY2(QFile::exists(AppScriptRun::binary()), qPrintable(AppScriptRun::binary()));
        const QString appDir = AppScriptRun::sampleAppDir();
        QVERIFY2(QFile::exists(appDir + "/app/2014/_database/orv-db.db"),
                 "sample catalogue not built");

        // Six runs at once: the screens and the dialog at each size.
        struct Run
        {
            std::unique_ptr<AppScriptRun> script;
            std::unique_ptr<QProcess> process;
            QString what;
        };
        std::vector<Run> runs;
        for (bool dialog : {false, true}) {
            for (QSize s : windowSizes()) {
                Run run;
                run.what = sizeName(s) + (dialog ? " dialog" : " screens");
                // Each run writes its script into a folder of its own, and its shots land
                // there.
                run.script = std::make_unique<AppScriptRun>(folder(s) + (dialog ? "/dialog" : ""));
                run.process = std::make_unique<QProcess>();
                QStringList arguments{"--screen", sizeName(s)};
                if (dialog) {
                    // Port 9 has no listener: the check fails at once and says so.
                    run.script->setUpdateChecks(true);
                    arguments << "--server"
                              << "http://127.0.0.1:9";
                } else {
                    arguments << "--camera-frames" << appDir + "/prints/catalogue-page-1.jpg";
                }
                run.script->start(*run.process, dialog ? dialogScript() : screensScript(),
                                  arguments);
                runs.push_back(std::move(run));
            }
        }
        for (Run &run : runs) {
            QVERIFY2(run.process->waitForFinished(240000), qPrintable(run.what));
            QVERIFY2(run.process->exitStatus() == QProcess::NormalExit &&
                         run.process->exitCode() == 0,
                     qPrintable(run.what + ": " + run.process->readAllStandardError()));
        }
        for (QSize s : windowSizes()) {
            for (const QDir dir : {QDir(folder(s)), QDir(folder(s) + "/dialog")})
                for (const QString &name : dir.entryList({"*.png"}, QDir::Files)) {
                    const QImage image =
                        QImage(dir.filePath(name)).convertToFormat(QImage::Format_RGB32);
                    QCOMPARE(image.size(), s);
                    _shots.insert(sizeName(s) + QLatin1Char('/') + name, image);
                }
        }
    }

    void textsStandOut_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("label");
        for (QSize s : windowSizes())
            for (size_t i = 0; i < labels().size(); ++i)
                QTest::addRow("%s %s: %s", qPrintable(sizeName(s)), labels()[i].shot,
                              labels()[i].name)
                    << s << int(i);
    }
    void textsStandOut()
    {
        QFETCH(QSize, window);
        QFETCH(int, label);
        const Label &l = labels()[size_t(label)];
        const QImage image = shot(window, QString::fromLatin1(l.shot) + ".png");
        QVERIFY2(!image.isNull(), l.shot);
        const QRect box = toShot(l, window);
        QVERIFY(image.rect().contains(box));
        const Sample s = sample(image, box);
        const double needed = l.large ? 3.0 : 4.5;
        QVERIFY2(s.ratio >= needed,
                 qPrintable(QStringLiteral("%1 on %2 in %3,%4 %5x%6: %7:1, needs %8:1")
                                .arg(s.text.name(), s.background.name())
                                .arg(box.x())
                                .arg(box.y())
                                .arg(box.width())
                                .arg(box.height())
                                .arg(s.ratio, 0, 'f', 2)
                                .arg(needed)));
    }

    void noBlackBands_data()
    {
        QTest::addColumn<QString>("key");
        QStringList keys = _shots.keys();
        keys.sort();
        for (const QString &key : std::as_const(keys))
            QTest::newRow(qPrintable(key)) << key;
    }
    void noBlackBands()
    {
        QFETCH(QString, key);
        const QImage image = _shots.value(key);
        // A band is a line along the window's edge that is black from end to end; look
        // a few pixels in as well, where a band a little narrower than the margin ends.
        for (int inset : {0, 3}) {
            QVERIFY2(blackShare(image, true, inset) < 0.9, "top");
            QVERIFY2(blackShare(image, true, image.height() - 1 - inset) < 0.9, "bottom");
            QVERIFY2(blackShare(image, false, inset) < 0.9, "left");
            QVERIFY2(blackShare(image, false, image.width() - 1 - inset) < 0.9, "right");
        }
    }

    // Nothing at the screen's far ends is cut off: the footer bar runs along the bottom
    // of the shot up to its right edge, and the sidebar's last button and the footer's
    // last section button are labels of the table above.
    void footerReachesTheWindowsCorner_data()
    {
        QTest::addColumn<QSize>("window");
        for (QSize s : windowSizes())
            QTest::newRow(qPrintable(sizeName(s))) << s;
    }
    void footerReachesTheWindowsCorner()
    {
        QFETCH(QSize, window);
        const QImage image = shot(window, "study-home.png");
        QVERIFY(!image.isNull());
        const qreal scale = window.height() / DESIGN_HEIGHT;
        // The pale frost of the footer, from beside the sidebar to the last column.
        for (int y : {image.height() - 1, image.height() - int(30 * scale)})
            for (int x : {int(300 * scale), image.width() / 2, image.width() - 1})
                QVERIFY2(luminance(image.pixel(x, y)) > 0.4,
                         qPrintable(QStringLiteral("%1,%2 is %3")
                                        .arg(x)
                                        .arg(y)
                                        .arg(image.pixelColor(x, y).name())));
    }

    // The measure itself, on a drawn fixture: dark text on a pale field, the pale grey
    // labels that once stood there, and a field without any text.
    void measureFindsTheTextAndItsBackground_data()
    {
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<QColor>("paper");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("dark on pale")
            << QColor(0x22, 0x2E, 0x3A) << QColor(0xE0, 0xE3, 0xD2) << 10.0 << 12.5;
        QTest::newRow("grey on pale")
            << QColor(0x93, 0x93, 0x93) << QColor(0xE0, 0xE3, 0xD2) << 2.0 << 2.6;
        QTest::newRow("white on navy")
            << QColor(Qt::white) << QColor(0x10, 0x27, 0x3D) << 13.0 << 16.0;
        QTest::newRow("no text") << QColor(0xE0, 0xE3, 0xD2) << QColor(0xE0, 0xE3, 0xD2) << 1.0
                                 << 1.01;
    }
    void measureFindsTheTextAndItsBackground()
    {
        QFETCH(QColor, ink);
        QFETCH(QColor, paper);
        QFETCH(double, low);
        QFETCH(double, high);
        QImage image(120, 30, QImage::Format_RGB32);
        image.fill(paper);
        // Strokes of a few pixels, as the stems of 12-pixel text are.
        for (int x = 6; x < 110; x += 9)
            for (int y = 8; y < 22; ++y)
                for (int w = 0; w < 2; ++w)
                    image.setPixelColor(x + w, y, ink);
        const Sample s = sample(image, image.rect());
        QVERIFY2(s.ratio >= low && s.ratio <= high, qPrintable(QString::number(s.ratio)));
    }
};

QTEST_GUILESS_MAIN(TestContrast)
#include "tst_contrast.moc"
