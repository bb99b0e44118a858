/*
 * Turns artwork names into resource paths, SVG renderers and finished pixmaps, and hands out fonts
 * of the bundled family. Everything is static and shares the three variables below, which fill on
 * first use. Font calls go through loadFonts(), so nobody has to register the fonts beforehand.
 * clearCache() drops the pixmaps but keeps the renderers and the family name.
 */
#include "artwork/artwork.h"

#include "platform/stage.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <memory>

namespace {
QString g_family;
QHash<QString, std::shared_ptr<QSvgRenderer>> g_renderers;
QHash<QString, QPixmap> g_pixmaps;
} // namespace

QString Artwork::loadFonts()
{
    if (!g_family.isEmpty())
        return g_family;
    static const char *files[] = {"Manrope-ExtraLight", "Manrope-Light",    "Manrope-Regular",
                                  "Manrope-Medium",     "Manrope-SemiBold", "Manrope-Bold",
                                  "Manrope-ExtraBold"};
    for (const char *f : files) {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral(":/artwork/fonts/%1.ttf").arg(QLatin1String(f)));
        // The first file that loads names the family; the others are still registered, since each
        // brings its own weight.
        if (id >= 0 && g_family.isEmpty()) {
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                g_family = families.first();
        }
    }
    // The fallback is remembered too, so the files are not tried again after a failure.
    if (g_family.isEmpty())
        g_family = QStringLiteral("Sans Serif");
    return g_family;
}

QString Artwork::fontFamily()
{
    return loadFonts();
}

QFont Artwork::font(qreal pixelSize, int weight)
{
    QFont f(fontFamily());
    // Qt needs a pixel size above 0: 0.4 rounds to 0 and becomes 1.
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(QFont::Weight(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QString Artwork::path(const QString &name)
{
    return QStringLiteral(":/artwork/") + name;
}

bool Artwork::exists(const QString &name)
{
    return QFile::exists(path(name));
}

QSvgRenderer *Artwork::renderer(const QString &name)
{
    auto it = g_renderers.find(name);
    // A picture that fails to load gets an entry as well, so the pointer is never null but the
    // renderer may be invalid.
    if (it == g_renderers.end())
        it = g_renderers.insert(name, std::make_shared<QSvgRenderer>(path(name)));
    return it->get();
}

QSize Artwork::naturalSize(const QString &name)
{
    QSvgRenderer *r = renderer(name);
    return r->isValid() ? r->viewBoxF().size().toSize() : QSize();
}

QPixmap Artwork::pixmap(const QString &name, QSize size, qreal dpr)
{
    if (dpr <= 0)
        dpr = displayRatio();
    if (size.isEmpty())
        size = naturalSize(name);
    if (size.isEmpty())
        return {};
    // The ratio belongs to the key: 30 by 30 points at 1 and at 2 are different pictures.
    const QString key =
        QStringLiteral("%1@%2x%3x%4").arg(name).arg(size.width()).arg(size.height()).arg(dpr);
    auto it = g_pixmaps.constFind(key);
    if (it != g_pixmaps.cend())
        return *it;
    // 30 by 20 points at a ratio of 2 make 60 by 40 pixels; the ratio set on the pixmap lets the
    // painter go on working in points.
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is shared with the cache.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        renderer(name)->render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    g_pixmaps.insert(key, pm);
    return pm;
}

qreal Artwork::displayRatio()
{
    // The screen's pixel ratio, times the stage's scale when the design is shown larger
    // than its points (a 2048x1536 screen at a ratio of 1 draws artwork at 2x).
    const qreal screen =
        qGuiApp && qGuiApp->primaryScreen() ? qGuiApp->primaryScreen()->devicePixelRatio() : 1;
    return screen * Stage::renderScale();
}

void Artwork::clearCache()
{
    g_pixmaps.clear();
}
