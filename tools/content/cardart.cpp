/*
 * Paints small pictures with QPainter on layouts given in fixed pixel coordinates and returns them
 * as QImages, except for the slide caption, which goes straight onto the caller's image. The
 * public functions keep no state between calls and can run in any order. Inside a function the
 * order matters: later shapes cover earlier ones, and pen, brush and font carry over until they
 * are set again. The local helpers supply initials, one fixed playground look, a lettered badge
 * and a seeded background pattern, while DrawingWriter draws the playground itself for the 2D and
 * 3D thumbnails.
 */
#include "cardart.h"

#include "artwork/artwork.h"
#include "drawingwriter.h"
#include "playgroundmodel.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cmath>

namespace CardArt {

namespace {

constexpr double Pi = 3.14159265358979;

// Takes the first letter of up to three words that begin with a capital, so "Friends of the Green
// Park" gives "FGP". An empty name gives an empty string.
QString initials(const QString &name)
{
    QString out;
    // Skipping empty parts keeps at(0) valid when the name has double, leading or trailing spaces.
    for (const QString &word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word.at(0).isUpper() && out.size() < 3)
            out += word.at(0);
    }
    return out;
}

// Seed and colours are fixed and only the age varies. Both callers pass the same age, so the 2D
// and the 3D thumbnail start from the same look.
PlaygroundModel genericModel(PlayAge age)
{
    PlaygroundLook look;
    look.seed = 424242;
    look.age = age;
    look.posts = QColor(60, 120, 190);
    look.roofs = QColor(210, 60, 50);
    look.slides = QColor(245, 190, 30);
    look.panels = QColor(120, 180, 70);
    look.surfacing = QColor(190, 110, 70);
    look.surfacingAccent = QColor(70, 150, 210);
    return PlaygroundModel(look);
}

// The text height follows the box: a badge 34 high gets 18.7 pixel lettering. The painter's state
// is not restored, so the pen is white and the font is the badge's on return; callers set both
// again before they write their own label.
void badge(QPainter &p, const QRectF &r, const QString &text, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(r, 8, 8);
    p.setPen(Qt::white);
    p.setFont(Artwork::font(r.height() * 0.55, QFont::ExtraBold));
    p.drawText(r, Qt::AlignCenter, text);
}

// Blocks, rings and stripes in random sizes: many strong corners for the recognizer.
void pattern(QPainter &p, const QRectF &area, quint32 seed, const QList<QColor> &colours)
{
    // A generator with a given seed repeats its sequence, so a card keeps the same pattern from
    // run to run. Adding, removing or reordering a draw from rng below changes every shape after
    // it.
    QRandomGenerator rng(seed);
    // The clip, pen and brush set here must not reach the caller, which goes on to paint its
    // lettering with the same painter.
    p.save();
    p.setClipRect(area);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 140; ++i) {
        // The list must not be empty, since an index is drawn from its size.
        const QColor c = colours[rng.bounded(int(colours.size()))];
        p.setBrush(c);
        const qreal x = area.left() + rng.bounded(area.width()),
                    y = area.top() + rng.bounded(area.height());
        // Sizes run from 10 to just under 56 pixels. Shapes may start near the right or lower edge
        // and are cut off there by the clip.
        const qreal s = 10 + rng.bounded(46.0);
        switch (rng.bounded(4)) {
        case 0:
            p.drawRect(QRectF(x, y, s, s * (0.4 + rng.bounded(1.2))));
            break;
        case 1:
            p.drawEllipse(QPointF(x, y), s / 2, s / 2);
            break;
        case 2: {
            QPolygonF tri(
                {QPointF(x, y), QPointF(x + s, y + s * 0.2), QPointF(x + s * 0.3, y + s)});
            p.drawPolygon(tri);
            break;
        }
        default:
            // Rings are outlines from 3 to just under 8 pixels wide. The pen is switched off again
            // afterwards, or the filled shapes of later rounds would get an outline; the brush
            // needs no reset because each round sets it.
            p.setPen(QPen(c, 3 + rng.bounded(5.0)));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(x, y), s / 2, s / 2);
            p.setPen(Qt::NoPen);
            break;
        }
    }
    p.restore();
}

} // namespace

// The emblem fills the left 96 pixels, and the name stands to its right on two lines.
QImage partnerLogo(const SamplePartner &partner)
{
    QImage img(240, 96, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the background has to be cleared before anything is
    // drawn on it.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QPointF c(48, 48);
    p.setPen(Qt::NoPen);
    p.setBrush(partner.colour);
    p.drawEllipse(c, 40, 40);
    // A white disc of radius 31 on a coloured one of radius 40 leaves a ring 9 pixels wide.
    p.setBrush(Qt::white);
    p.drawEllipse(c, 31, 31);
    p.setBrush(partner.colour);
    // A little tree over rolling ground: every partner supports a park.
    QPainterPath hill;
    hill.moveTo(c + QPointF(-31, 12));
    hill.cubicTo(c + QPointF(-12, 2), c + QPointF(12, 2), c + QPointF(31, 12));
    // Qt counts angles anticlockwise from three o'clock, so starting at -20 and sweeping -140 runs
    // clockwise along the bottom of the white disc to -160. This closes the ground below the curve
    // drawn from left to right.
    hill.arcTo(QRectF(c.x() - 31, c.y() - 31, 62, 62), -20, -140);
    p.drawPath(hill);
    p.drawRect(QRectF(c.x() - 2.5, c.y() - 4, 5, 14));
    p.drawEllipse(c + QPointF(0, -12), 13, 11);
    p.setPen(partner.colour.darker(130));
    const QStringList words = partner.name.split(QLatin1Char(' '));
    // Rounds up, so the first line gets the extra word: three words split into two and one. A
    // single word stays on the first line and the second is empty.
    const int half = int((words.size() + 1) / 2);
    // Each line shrinks until it fits beside the emblem.
    auto line = [&](const QString &text, qreal px, int weight, const QRectF &box) {
        QFont font = Artwork::font(px, weight);
        // Goes down one pixel at a time and stops at 8, so a very long text may still be wider
        // than its box.
        while (QFontMetricsF(font).horizontalAdvance(text) > box.width() && font.pixelSize() > 8)
            font.setPixelSize(font.pixelSize() - 1);
        p.setFont(font);
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    line(words.mid(0, half).join(QLatin1Char(' ')), 18, QFont::ExtraBold, QRectF(96, 18, 140, 30));
    line(words.mid(half).join(QLatin1Char(' ')), 14, QFont::Medium, QRectF(96, 48, 140, 28));
    p.setFont(Artwork::font(9, QFont::Bold));
    p.setPen(Qt::white);
    // The initials lie at y 60 to 78, on the filled ground, where white stands out against the
    // partner's colour; they have to come after the hill.
    p.drawText(QRectF(c.x() - 30, c.y() + 12, 60, 18), Qt::AlignCenter, initials(partner.name));
    return img;
}

// Each kind first fills the whole canvas with an opaque gradient, which is why the image is not
// cleared beforehand.
QImage defaultThumbnail(DefaultKind kind)
{
    QImage img(348, 232, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF r(0, 0, 348, 232);
    switch (kind) {
    case DefaultKind::Plan2D: {
        QLinearGradient bg(0, 0, 0, 232);
        bg.setColorAt(0, QColor(22, 74, 128));
        bg.setColorAt(1, QColor(14, 52, 96));
        p.fillRect(r, bg);
        p.setPen(QPen(QColor(255, 255, 255, 40), 1));
        for (int x = 0; x < 348; x += 16)
            p.drawLine(x, 0, x, 232);
        for (int y = 0; y < 232; y += 16)
            p.drawLine(0, y, 348, y);
        // The plan gets a transparent layer of its own, so that the inversion below changes its
        // ink and leaves the blue background and grid alone.
        QImage plan(348, 232, QImage::Format_ARGB32_Premultiplied);
        plan.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the layer's pixels are inverted and copied.
            QPainter pp(&plan);
            DrawingWriter::drawPlan(pp, genericModel(PlayAge::School), QRectF(20, 14, 308, 170));
        }
        // Drawn in ink on white, shown as white lines on blueprint blue.
        plan.invertPixels(QImage::InvertRgb);
        p.setOpacity(0.85);
        p.drawImage(0, 0, plan);
        // Back to full opacity, or the badge and label would be see-through as well.
        p.setOpacity(1);
        badge(p, QRectF(14, 186, 64, 34), QStringLiteral("2D"), QColor(255, 160, 30));
        p.setPen(Qt::white);
        p.setFont(Artwork::font(15, QFont::Bold));
        p.drawText(QRectF(90, 186, 250, 34), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("Top view drawing"));
        break;
    }
    case DefaultKind::View3D: {
        QLinearGradient bg(0, 0, 0, 232);
        bg.setColorAt(0, QColor(244, 246, 248));
        bg.setColorAt(1, QColor(214, 222, 230));
        p.fillRect(r, bg);
        DrawingWriter::drawView(p, genericModel(PlayAge::School), QRectF(24, 8, 300, 176), 0.8f,
                                true);
        badge(p, QRectF(14, 186, 64, 34), QStringLiteral("3D"), QColor(0, 120, 170));
        // The badge leaves a white pen, which would hardly show on this pale background.
        p.setPen(QColor(40, 48, 56));
        p.setFont(Artwork::font(15, QFont::Bold));
        p.drawText(QRectF(90, 186, 250, 34), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("3D view drawing"));
        break;
    }
    case DefaultKind::Gallery: {
        QLinearGradient bg(0, 0, 0, 232);
        bg.setColorAt(0, QColor(120, 170, 220));
        bg.setColorAt(0.62, QColor(210, 230, 244));
        // Two stops only 0.01 apart make a sharp horizon: on 232 pixels the sky turns into lawn
        // between about y 144 and 146.
        bg.setColorAt(0.63, QColor(120, 170, 90));
        bg.setColorAt(1, QColor(80, 130, 60));
        p.fillRect(r, bg);
        // A document page standing on the lawn.
        p.setPen(Qt::NoPen);
        // The page's shadow, 6 pixels to the right and down, has to be painted before the page.
        p.setBrush(QColor(0, 0, 0, 50));
        p.drawRoundedRect(QRectF(128, 38, 100, 136), 6, 6);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(122, 32, 100, 136), 6, 6);
        p.setBrush(QColor(225, 80, 60));
        p.drawRect(QRectF(132, 44, 80, 28));
        p.setBrush(QColor(200, 206, 212));
        // Bars of text at y 82, 96, 110, 124 and 138; the last is shorter, like the end of a
        // paragraph.
        for (int i = 0; i < 5; ++i)
            p.drawRect(QRectF(132, 82 + i * 14, i == 4 ? 50 : 80, 6));
        p.setPen(Qt::white);
        p.setFont(Artwork::font(12, QFont::ExtraBold));
        p.drawText(QRectF(132, 44, 80, 28), Qt::AlignCenter, QStringLiteral("PDF"));
        p.setFont(Artwork::font(15, QFont::Bold));
        p.drawText(QRectF(0, 186, 348, 34), Qt::AlignCenter, QStringLiteral("Document"));
        break;
    }
    }
    return img;
}

QImage certification()
{
    QImage img(360, 240, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient bg(0, 0, 360, 240);
    bg.setColorAt(0, QColor(250, 247, 238));
    bg.setColorAt(1, QColor(232, 226, 210));
    p.fillRect(img.rect(), bg);
    const QPointF c(110, 120);
    QPainterPath star;
    // The 48 points are 7.5 degrees apart and make one full turn. Even ones lie at radius 92 and
    // odd ones at 84, which gives the seal 24 teeth.
    for (int i = 0; i < 48; ++i) {
        const double a = i * Pi / 24;
        const double r = (i % 2) ? 84 : 92;
        const QPointF q = c + QPointF(std::cos(a) * r, std::sin(a) * r);
        if (i == 0)
            star.moveTo(q);
        else
            star.lineTo(q);
    }
    star.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 104, 150));
    p.drawPath(star);
    p.setBrush(QColor(250, 247, 238));
    p.drawEllipse(c, 70, 70);
    p.setPen(QPen(QColor(0, 104, 150), 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 62, 62);
    p.setPen(QPen(QColor(40, 150, 80), 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The tick's lowest point is at y 144, and with half its 9 pixel stroke it ends just above the
    // lettering, whose box starts at 150.
    p.drawPolyline(QPolygonF({c + QPointF(-28, 2), c + QPointF(-8, 24), c + QPointF(30, -22)}));
    p.setPen(QColor(0, 80, 120));
    p.setFont(Artwork::font(11, QFont::ExtraBold));
    p.drawText(QRectF(c.x() - 60, c.y() + 30, 120, 18), Qt::AlignCenter,
               QStringLiteral("CERTIFIED"));
    p.setPen(QColor(40, 46, 52));
    p.setFont(Artwork::font(20, QFont::ExtraBold));
    p.drawText(QRectF(212, 60, 140, 60), Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("Play Safety"));
    p.setFont(Artwork::font(12, QFont::Medium));
    p.drawText(QRectF(212, 120, 140, 80), Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("Independently tested to public playground standards"));
    return img;
}

QImage pricingCard(bool on)
{
    QImage img(800, 600, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor main = on ? QColor(18, 140, 70) : QColor(196, 40, 40);
    const QColor deep = main.darker(160);
    p.fillRect(img.rect(), Qt::white);
    // The cards differ in seed as well as in colours, so their shapes fall in different places
    // too.
    pattern(p, QRectF(0, 0, 800, 600), on ? 0x0e11u : 0x0ff5u,
            on ? QList<QColor>{main, deep, QColor(250, 200, 40), QColor(30, 60, 120)}
               : QList<QColor>{main, deep, QColor(40, 40, 40), QColor(250, 140, 30)});
    // The lettering panel.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The panel hides the middle of the pattern and leaves a border of 150 pixels above, 70 below
    // and 60 at each side.
    p.drawRoundedRect(QRectF(60, 150, 680, 380), 28, 28);
    p.setBrush(main);
    p.drawEllipse(QPointF(180, 300), 92, 92);
    p.setPen(Qt::white);
    p.setFont(Artwork::font(120, QFont::ExtraBold));
    p.drawText(QRectF(88, 208, 184, 184), Qt::AlignCenter, QStringLiteral("$"));
    if (!on) {
        p.setPen(QPen(Qt::white, 16, Qt::SolidLine, Qt::RoundCap));
        // The stroke runs through the disc's centre at (180, 300) and crosses out the dollar sign,
        // so it must follow it.
        p.drawLine(QPointF(120, 240), QPointF(240, 360));
    }
    p.setPen(deep);
    p.setFont(Artwork::font(70, QFont::ExtraBold));
    p.drawText(QRectF(290, 170, 440, 110), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("PRICING"));
    p.setPen(main);
    p.setFont(Artwork::font(96, QFont::ExtraBold));
    p.drawText(QRectF(290, 270, 440, 150), Qt::AlignLeft | Qt::AlignVCenter,
               on ? QStringLiteral("ON") : QStringLiteral("OFF"));
    p.setPen(QColor(60, 60, 60));
    p.setFont(Artwork::font(18, QFont::Medium));
    p.drawText(QRectF(60, 470, 680, 40), Qt::AlignCenter,
               on ? QStringLiteral("Scan to show approximate prices")
                  : QStringLiteral("Scan to hide all prices"));
    return img;
}

QImage print(const QImage &photo, const QString &caption)
{
    // Room for 20 pixels at the left, right and top, and 64 below for the caption. A photo of 800
    // by 600 gives a sheet of 840 by 684 with the caption between y 628 and 672.
    QImage img(photo.width() + 40, photo.height() + 84, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.drawImage(20, 20, photo);
    p.setPen(QColor(40, 40, 40));
    p.setFont(Artwork::font(20, QFont::Bold));
    p.drawText(QRectF(20, photo.height() + 28, photo.width(), 44), Qt::AlignLeft | Qt::AlignVCenter,
               caption);
    return img;
}

QImage cataloguePage(const QList<QImage> &pictures, const QStringList &captions,
                     const QString &heading)
{
    QImage img(1000, 760, QImage::Format_RGB32);
    img.fill(QColor(250, 250, 248));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(QRect(0, 0, 1000, 70), QColor(0, 104, 150));
    p.setPen(Qt::white);
    p.setFont(Artwork::font(28, QFont::ExtraBold));
    p.drawText(QRect(30, 0, 940, 70), Qt::AlignVCenter | Qt::AlignLeft, heading);
    // Pictures after the fourth are ignored; with fewer, the remaining cells stay blank.
    for (int i = 0; i < pictures.size() && i < 4; ++i) {
        // Fills row by row in two columns: picture 3 goes to column 1, row 1, at (510, 420). The
        // picture is stretched to the cell, so other proportions than 460 by 256 are distorted.
        const QRect cell(30 + (i % 2) * 480, 90 + (i / 2) * 330, 460, 256);
        p.drawImage(cell, pictures[i]);
        p.setPen(QColor(40, 40, 40));
        p.setFont(Artwork::font(18, QFont::Bold));
        // value() gives an empty caption when there are fewer captions than pictures.
        p.drawText(QRect(cell.left(), cell.bottom() + 6, cell.width(), 40),
                   Qt::AlignLeft | Qt::AlignVCenter, captions.value(i));
    }
    return img;
}

// Changes the slide in place. The width is taken from the image, but the vertical positions are
// fixed for a slide 600 pixels high.
void captionSlide(QImage &slide, const QString &title, const QString &location)
{
    QPainter p(&slide);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Darkens gradually from nothing at y 380 to a little under half black at 600, so the white
    // text stays readable on a bright photo.
    QLinearGradient shade(0, 380, 0, 600);
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 120));
    p.fillRect(QRect(0, 380, slide.width(), 220), shade);
    QString oneLine = title;
    // A title may contain line breaks, which drawText would follow, and the box has room for one
    // line only.
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    p.setFont(Artwork::font(38, QFont::ExtraBold));
    p.setPen(QColor(0, 0, 0, 110));
    // The shadow goes first, 2 pixels right and down of the white title that is drawn over it.
    p.drawText(QRect(42, 472, slide.width() - 80, 56), Qt::AlignLeft | Qt::AlignVCenter, oneLine);
    p.setPen(Qt::white);
    p.drawText(QRect(40, 470, slide.width() - 80, 56), Qt::AlignLeft | Qt::AlignVCenter, oneLine);
    p.setFont(Artwork::font(20, QFont::Medium));
    p.drawText(QRect(40, 526, slide.width() - 80, 34), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Featured design  \u00b7  ") + location);
}

} // namespace CardArt
