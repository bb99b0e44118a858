/*
 * Draws a playground model into PDF files: a plan to scale, a perspective view, a one-page design
 * sheet and a two-page brochure. Each write function opens a Document, paints on it with a
 * QPainter, ends the painter and then calls finish(), which patches the closed file so that equal
 * input gives equal bytes. drawPlan() and drawView() hold the real drawing and fit the model into
 * whatever rectangle they are given, which lets the page layouts share them. Coordinates on the
 * page are points, with the origin at the top left corner.
 */
#include "drawingwriter.h"

#include "artwork/artwork.h"
#include "scenecamera.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr float Pi = 3.14159265f;
const QColor Ink(34, 38, 44);
const QColor Line(120, 126, 134);
const QColor Accent(0, 104, 150);
// Fourteen digits, year to seconds, because finish() writes it over exactly 14 bytes. It names the
// same day as the XMP date and the title block, so change the three together.
const char *const FixedDate = "20160311000000";

// A PDF page set up in points (72 per inch); the creation date and metadata are fixed
// so that the same drawing always gives the same bytes.
struct Document
{
    // Held by pointer so that finish() can destroy the writer before it opens the file again.
    std::unique_ptr<QPdfWriter> writer;
    QString file;

    Document(const QString &path, const QString &title, bool landscape) : file(path)
    {
        writer = std::make_unique<QPdfWriter>(path);
        // At 72 dots per inch one painter unit is one point, and without margins the origin is the
        // corner of the sheet. The fixed positions in this code depend on both.
        writer->setResolution(72);
        writer->setPageSize(QPageSize(QPageSize::Letter));
        writer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        writer->setPageMargins(QMarginsF(0, 0, 0, 0));
        writer->setCreator(QStringLiteral("Brantwells drawing office"));
        writer->setTitle(title);
        // The title lands inside XML, where a bare '&' or '<' would break the metadata.
        QString escaped = title.toHtmlEscaped();
        writer->setDocumentXmpMetadata(
            QStringLiteral(
                "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
                "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
                "xmlns:xmp='http://ns.adobe.com/xap/1.0/'><dc:title><rdf:Alt><rdf:li "
                "xml:lang='x-default'>%1"
                "</rdf:li></rdf:Alt></dc:title><xmp:CreateDate>2016-03-11T00:00:00Z</"
                "xmp:CreateDate>"
                "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>")
                .arg(escaped)
                .toUtf8());
    }

    // The size takes the orientation into account: Letter is 612 by 792 points upright and 792 by
    // 612 in landscape.
    QSizeF page() const { return writer->pageLayout().fullRectPoints().size(); }

    // Call once, after the painter has ended, since a painter must not outlive its device. Reads
    // the whole file back, overwrites the parts that vary between runs and stores it in place.
    bool finish(QString *error)
    {
        writer.reset();
        QFile f(file);
        if (!f.open(QIODevice::ReadWrite)) {
            *error = QStringLiteral("cannot write %1").arg(file);
            return false;
        }
        // Latin-1 maps every byte to one character, so positions carry over to the bytes.
        QByteArray bytes = f.readAll();
        const QString text = QString::fromLatin1(bytes);
        // Replacements keep their length, so the cross-reference table stays valid.
        static const QRegularExpression date(QStringLiteral("/CreationDate \\(D:(\\d{14})"));
        // Both searches run on the text as first read while the changes go into bytes. That works
        // because no replacement shifts what follows it.
        const QRegularExpressionMatch m = date.match(text);
        if (m.hasMatch())
            bytes.replace(m.capturedStart(1), 14, FixedDate);
        // Font subsets are tagged from a counter shared by every document the process
        // writes; number them by their order in this file instead.
        static const QRegularExpression subset(
            QStringLiteral("/(?:FontName|BaseFont) /([A-Z]{6})\\+"));
        QStringList tags;
        for (auto it = subset.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch t = it.next();
            // A tag seen before keeps its number, so the font and its descriptor go on naming the
            // same subset.
            qsizetype n = tags.indexOf(t.captured(1));
            if (n < 0) {
                n = tags.size();
                tags.append(t.captured(1));
            }
            // The number is written as three letters in base 26 after a fixed prefix: 0 gives
            // CRVAAA, 27 gives CRVABB. That makes six capitals, the length of the tag it replaces.
            const QByteArray tag = QByteArray("CRV") + char('A' + n / 676 % 26) +
                                   char('A' + n / 26 % 26) + char('A' + n % 26);
            bytes.replace(t.capturedStart(1), 6, tag);
        }
        // Reading left the position at the end. The length is unchanged, so writing from the start
        // covers the old content completely.
        f.seek(0);
        f.write(bytes);
        return true;
    }
};

// Moves each channel the given share of the way to white: 0 keeps the colour, 100 gives white. A
// channel of 104 at 50 percent becomes 104 + 151 * 50 / 100 = 179. The result is opaque.
QColor light(const QColor &c, int percent)
{
    return QColor(c.red() + (255 - c.red()) * percent / 100,
                  c.green() + (255 - c.green()) * percent / 100,
                  c.blue() + (255 - c.blue()) * percent / 100);
}

// Five rows of equal height, the last two split down the middle; a block 95 points high has rows
// of 19. The white fill hides whatever was drawn beneath, so it belongs after the drawing.
void titleBlock(QPainter &p, const QRectF &r, const QString &heading,
                const DrawingWriter::Subject &s, const QString &scale, int sheet, int sheets)
{
    p.save();
    p.setPen(QPen(Ink, 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    const qreal row = r.height() / 5;
    for (int i = 1; i < 5; ++i)
        p.drawLine(QPointF(r.left(), r.top() + row * i), QPointF(r.right(), r.top() + row * i));
    const qreal mid = r.left() + r.width() * 0.5;
    p.drawLine(QPointF(mid, r.top() + row * 3), QPointF(mid, r.bottom()));
    auto text = [&](const QRectF &box, const QString &t, qreal px, int weight,
                    const QColor &colour = Ink) {
        p.setFont(Artwork::font(px, weight));
        p.setPen(colour);
        p.drawText(box.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, t);
    };
    text(QRectF(r.left(), r.top(), r.width(), row),
         QStringLiteral("BRANTWELLS PLAYGROUND EQUIPMENT"), 8.5, QFont::Bold, Accent);
    text(QRectF(r.left(), r.top() + row, r.width(), row),
         heading + QStringLiteral("  \u2013  Design No. ") + s.id, 10, QFont::Bold);
    // Titles can hold line breaks, and this row has room for a single line.
    QString title = s.title;
    title.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text(QRectF(r.left(), r.top() + row * 2, r.width(), row),
         s.location.isEmpty() ? title : title + QStringLiteral(", ") + s.location, 8,
         QFont::Normal);
    text(QRectF(r.left(), r.top() + row * 3, r.width() / 2, row), QStringLiteral("Scale  ") + scale,
         7.5, QFont::Normal);
    text(QRectF(mid, r.top() + row * 3, r.width() / 2, row), QStringLiteral("Date  11MAR16"), 7.5,
         QFont::Normal);
    text(QRectF(r.left(), r.top() + row * 4, r.width() / 2, row),
         QStringLiteral("Sheet %1 of %2").arg(sheet).arg(sheets), 7.5, QFont::Normal);
    text(QRectF(mid, r.top() + row * 4, r.width() / 2, row), QStringLiteral("Drawn  CAD/PD"), 7.5,
         QFont::Normal);
    p.restore();
}

// The inner line runs 22 points from the edge, the same distance at which the title blocks are
// anchored. Pen and brush stay changed afterwards.
void frame(QPainter &p, const QSizeF &page)
{
    p.setPen(QPen(Ink, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(18, 18, page.width() - 36, page.height() - 36));
    p.setPen(QPen(Ink, 0.4));
    p.drawRect(QRectF(22, 22, page.width() - 44, page.height() - 44));
}

QString feetAndInches(double metres)
{
    // Rounds to whole inches before splitting, so the inches stay below 12: 3.65 m is 143.7
    // inches, becomes 144 and prints as 12'-0".
    const int inches = qRound(metres / 0.0254);
    return QStringLiteral("%1'-%2\"").arg(inches / 12).arg(inches % 12);
}

// Draws the measured distance from a to b on a parallel line moved by offset, with a helper line
// from each end that runs 15 percent past it: 3.3 points for an offset of 22.
void dimension(QPainter &p, const QPointF &a, const QPointF &b, const QPointF &offset,
               const QString &label)
{
    p.save();
    p.setPen(QPen(Line, 0.6));
    const QPointF a2 = a + offset, b2 = b + offset;
    p.drawLine(a, a2 + offset * 0.15);
    p.drawLine(b, b2 + offset * 0.15);
    p.drawLine(a2, b2);
    // Unit vector along the line. The lower limit of 1 keeps the division defined when both ends
    // coincide.
    const QPointF d = (b2 - a2) / std::max(1.0, std::hypot(b2.x() - a2.x(), b2.y() - a2.y()));
    const QPointF n(-d.y(), d.x());
    // Each arrow has its tip on the end of the line and its base 6 points further in, so the
    // second one uses the reversed direction.
    for (const auto &[tip, dir] : {std::pair{a2, d}, std::pair{b2, -d}}) {
        QPolygonF arrow({tip, tip + dir * 6 + n * 2, tip + dir * 6 - n * 2});
        p.setBrush(Line);
        p.drawPolygon(arrow);
    }
    p.setFont(Artwork::font(7, QFont::Medium));
    p.setPen(Ink);
    const QPointF mid = (a2 + b2) / 2;
    p.translate(mid);
    // On a line that is more upright than level the label is turned to run along it. The origin
    // was moved to the middle first, so the text turns about that point.
    if (std::fabs(d.y()) > std::fabs(d.x()))
        p.rotate(-90);
    p.drawText(QRectF(-80, -12, 160, 10), Qt::AlignCenter, label);
    p.restore();
}

} // namespace

// Returns the denominator of the scale it chose, 50 for 1:50, so that the caller can print it.
// Painter state is saved and restored around the drawing.
int DrawingWriter::drawPlan(QPainter &p, const PlaygroundModel &model, const QRectF &area)
{
    QRectF bounds = model.surfacingOutline().boundingRect();
    for (const PlanItem &item : model.plan())
        bounds = bounds.united(item.outline.boundingRect());
    // Half a metre of air on each side, counted when the scale is chosen.
    bounds.adjust(-0.5, -0.5, 0.5, 0.5);
    // Paper scale: the first standard ratio at which the plan fits.
    const double pointsPerMetre = 72 / 0.0254;
    int scale = 25;
    // For an area of 692 by 422 points, bounds of 12 by 7 m need 1361 points of width at 1:25 but
    // 680 by 397 at 1:50, so 50 is taken. If nothing fits, the loop ends with 500.
    for (int s : {25, 50, 75, 100, 150, 200, 300, 500}) {
        scale = s;
        if (bounds.width() * pointsPerMetre / s <= area.width() &&
            bounds.height() * pointsPerMetre / s <= area.height())
            break;
    }
    const double k = pointsPerMetre / scale;
    // Page position of the model's zero point, chosen so that the middle of the bounds falls on
    // the middle of the area. The y axis is not flipped: larger y lies further down the page.
    const QPointF origin =
        area.center() - QPointF(bounds.center().x() * k, bounds.center().y() * k);
    auto map = [&](const QPointF &m) { return origin + QPointF(m.x() * k, m.y() * k); };
    auto mapPoly = [&](const QPolygonF &poly) {
        QPolygonF out;
        for (const QPointF &q : poly)
            out.append(map(q));
        return out;
    };

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // One-metre grid.
    p.setPen(QPen(QColor(220, 224, 228), 0.3));
    // Starting from a rounded-down value puts the lines on whole metres of the model and not on
    // the edge of the bounds.
    for (double x = std::floor(bounds.left()); x <= bounds.right(); x += 1)
        p.drawLine(map({x, bounds.top()}), map({x, bounds.bottom()}));
    for (double y = std::floor(bounds.top()); y <= bounds.bottom(); y += 1)
        p.drawLine(map({bounds.left(), y}), map({bounds.right(), y}));

    // Use zone: the surfacing under and around the equipment.
    const QPolygonF zone = mapPoly(model.surfacingOutline());
    // Painted before the items, so the hatching shows only where they leave it free.
    p.setBrush(QBrush(QColor(0, 104, 150, 40), Qt::BDiagPattern));
    p.setPen(QPen(Accent, 0.8, Qt::DashLine));
    p.drawPolygon(zone);

    const PlaygroundLook &look = model.look();
    // Items are painted in the order of the plan, later ones over earlier ones. Each case sets the
    // pen and brush it needs, because those of the previous item are still active.
    for (const PlanItem &item : model.plan()) {
        const QPolygonF poly = mapPoly(item.outline);
        switch (item.kind) {
        case PlanItem::Roof:
            // A roof is left unfilled so that the parts under it remain visible.
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Ink, 0.6, Qt::DashDotLine));
            p.drawPolygon(poly);
            break;
        case PlanItem::Deck:
            p.setBrush(QColor(200, 204, 210));
            p.setPen(QPen(Ink, 1.0));
            p.drawPolygon(poly);
            p.setFont(Artwork::font(6.5, QFont::Bold));
            p.drawText(poly.boundingRect(), Qt::AlignCenter, item.label);
            break;
        case PlanItem::Slide:
            p.setBrush(light(look.slides, 55));
            p.setPen(QPen(Ink, 0.8));
            p.drawPolygon(poly);
            break;
        case PlanItem::Climber:
            p.setBrush(QBrush(light(look.panels, 30), Qt::Dense5Pattern));
            p.setPen(QPen(Ink, 0.8));
            p.drawPolygon(poly);
            break;
        case PlanItem::Bridge:
            p.setBrush(QColor(236, 226, 210));
            p.setPen(QPen(Ink, 0.8));
            p.drawPolygon(poly);
            break;
        case PlanItem::Swing: {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Ink, 1.0));
            p.drawPolygon(poly);
            // The swings' own use zone, in front of and behind the beam.
            const QRectF r = poly.boundingRect();
            p.setPen(QPen(Accent, 0.6, Qt::DotLine));
            // Widens the beam's box by 0.9 of its height on both sides: 20 points become 56. The
            // width stays the same.
            p.drawEllipse(r.adjusted(0, -r.height() * 0.9, 0, r.height() * 0.9));
            break;
        }
        case PlanItem::Freestanding:
            p.setBrush(light(look.panels, 50));
            p.setPen(QPen(Ink, 0.8));
            p.drawEllipse(poly.boundingRect());
            break;
        case PlanItem::Panel:
            // An open line, so no brush is needed. The flat cap ends the thick stroke exactly at
            // the end points.
            p.setPen(QPen(look.panels.darker(130), 2.4, Qt::SolidLine, Qt::FlatCap));
            p.drawPolyline(poly);
            break;
        }
        // Decks carry their label inside and panels go without; the rest get theirs centred just
        // below the outline.
        if (!item.label.isEmpty() && item.kind != PlanItem::Deck && item.kind != PlanItem::Panel) {
            p.setFont(Artwork::font(5.5, QFont::Medium));
            p.setPen(Ink);
            const QRectF r = poly.boundingRect();
            p.drawText(QRectF(r.center().x() - 60, r.bottom() + 1, 120, 8),
                       Qt::AlignHCenter | Qt::AlignTop, item.label);
        }
    }

    const QRectF zoneBox = zone.boundingRect();
    const QRectF metres = model.surfacingOutline().boundingRect();
    // The position comes from the outline on paper, the figures from the same outline in metres: a
    // width of 9.75 m is labelled 32'-0"  (9.75 m).
    dimension(p, zoneBox.bottomLeft(), zoneBox.bottomRight(), QPointF(0, 22),
              QStringLiteral("%1  (%2 m)")
                  .arg(feetAndInches(metres.width()))
                  .arg(metres.width(), 0, 'f', 2));
    dimension(p, zoneBox.topRight(), zoneBox.bottomRight(), QPointF(22, 0),
              QStringLiteral("%1  (%2 m)")
                  .arg(feetAndInches(metres.height()))
                  .arg(metres.height(), 0, 'f', 2));
    p.restore();
    return scale;
}

// Projects the model, scales the result to fill the area and paints it from back to front. The
// azimuth is in radians around the vertical axis; outlines selects the look of a line drawing with
// pale ground and thin edges.
void DrawingWriter::drawView(QPainter &p, const PlaygroundModel &model, const QRectF &area,
                             float azimuth, bool outlines)
{
    // A far camera with a long lens: nearly an axonometric view.
    const QVector3D centre = model.centre() + QVector3D(0, model.tallest() * 0.4f, 0);
    const float distance = 150;
    // The eye stands 150 out and 0.62 of that up, so it looks down at about 32 degrees.
    const QVector3D eye = centre + QVector3D(std::cos(azimuth) * distance, distance * 0.62f,
                                             std::sin(azimuth) * distance);
    const SceneCamera cam(eye, centre, 1000, QSizeF(0, 0));
    QRectF bounds;
    bool first = true;
    auto grow = [&](const QVector3D &v) {
        const QPointF q = cam.project(v);
        // The tiny size matters: a bare point would be a null rectangle, and united() ignores
        // those.
        bounds =
            first ? QRectF(q, QSizeF(0.01, 0.01)) : bounds.united(QRectF(q, QSizeF(0.01, 0.01)));
        first = false;
    };
    for (const ScenePolygon &g : model.ground()) {
        for (const QVector3D &v : g.points)
            grow(v);
    }
    for (const ScenePolygon &poly : model.polygons()) {
        for (const QVector3D &v : poly.points)
            grow(v);
    }
    // The tighter direction decides, and 5 percent is left free: a projection of 400 by 200 in an
    // area of 712 by 442 gives min(1.78, 2.21) * 0.95 = 1.69.
    const double k =
        std::min(area.width() / bounds.width(), area.height() / bounds.height()) * 0.95;
    const QPointF shift = area.center() - bounds.center() * k;
    auto map = [&](const QVector3D &v) { return shift + cam.project(v) * k; };

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Unit length, so that its dot product with a unit normal is the cosine of the angle between
    // them.
    const QVector3D sun = QVector3D(0.4f, 0.85f, 0.3f).normalized();
    // The ground is painted first and outside the depth sort, so everything else covers it. Only
    // its first polygon gets an edge.
    for (int i = 0; i < model.ground().size(); ++i) {
        const ScenePolygon &g = model.ground()[i];
        QPolygonF poly;
        for (const QVector3D &v : g.points)
            poly.append(map(v));
        p.setPen(outlines && i == 0 ? QPen(Line, 0.5) : Qt::NoPen);
        p.setBrush(light(g.colour, outlines ? 55 : 10));
        p.drawPolygon(poly);
    }
    // One list for faces and lines lets them hide each other properly; index points into
    // polygons() or lines() depending on the flag.
    struct Item
    {
        float depth;
        int index;
        bool line;
    };
    QList<Item> order;
    for (int i = 0; i < model.polygons().size(); ++i) {
        QVector3D c;
        for (const QVector3D &v : model.polygons()[i].points)
            c += v;
        // A face is sorted by the average of its points, a line by its middle.
        order.append({cam.depth(c / float(model.polygons()[i].points.size())), i, false});
    }
    for (int i = 0; i < model.lines().size(); ++i)
        order.append({cam.depth((model.lines()[i].a + model.lines()[i].b) / 2), i, true});
    // Largest depth first, so nearer parts paint over farther ones. The stable sort keeps equal
    // depths in the order they were added, faces before lines, which makes the output repeatable.
    std::stable_sort(order.begin(), order.end(),
                     [](const Item &a, const Item &b) { return a.depth > b.depth; });
    // Converts a width in model units to points. The 1000 is the value given to the camera, so
    // change both together; one distance serves for all lines.
    const double lineScale = k * 1000 / distance;
    for (const Item &item : order) {
        if (item.line) {
            const SceneLine &l = model.lines()[item.index];
            // Thin parts keep at least 0.35 points so that they do not fade out at small scales.
            p.setPen(
                QPen(l.colour, std::max(0.35, l.width * lineScale), Qt::SolidLine, Qt::RoundCap));
            p.drawLine(map(l.a), map(l.b));
            continue;
        }
        const ScenePolygon &poly = model.polygons()[item.index];
        // The first three points stand for the whole face, which is therefore taken as flat. Their
        // order decides which side counts as the front.
        QVector3D n = QVector3D::crossProduct(poly.points[1] - poly.points[0],
                                              poly.points[2] - poly.points[0]);
        // Three points on one line have no normal, so there is nothing to shade.
        if (n.lengthSquared() < 1e-12f)
            continue;
        n.normalize();
        // The face is turned away from the eye. On a solid body it is hidden by the front and can
        // be skipped; a thin sheet shows its back, so the normal is turned to light the side that
        // is seen.
        if (QVector3D::dotProduct(n, eye - poly.points[0]) < 0) {
            if (poly.solid)
                continue;
            n = -n;
        }
        // Runs from 0.6 for faces away from the sun to 1.05 for those square to it. The excess is
        // why the channels are capped: 250 * 1.05 would give 262.
        const float shade = 0.6f + 0.45f * std::max(0.0f, QVector3D::dotProduct(n, sun));
        QColor c = poly.colour;
        c = QColor(std::min(255, int(c.red() * shade)), std::min(255, int(c.green() * shade)),
                   std::min(255, int(c.blue() * shade)));
        QPolygonF out;
        for (const QVector3D &v : poly.points)
            out.append(map(v));
        p.setBrush(c);
        // Without outlines each face is edged in its own colour, which closes the fine gaps that
        // antialiasing leaves between neighbours.
        p.setPen(outlines ? QPen(QColor(30, 30, 30, 200), 0.3) : QPen(c, 0.4));
        p.drawPolygon(out);
    }
    p.restore();
}

bool DrawingWriter::writePlan(const QString &file, const PlaygroundModel &model, const Subject &s,
                              QString *error)
{
    Document doc(file, QStringLiteral("Top view (2D) - Design No. ") + s.id, true);
    QPainter p(doc.writer.get());
    const QSizeF page = doc.page();
    frame(p, page);
    const QRectF block(page.width() - 22 - 270, page.height() - 22 - 95, 270, 95);
    // The plan comes before the title block because the scale printed there is known only once
    // drawPlan() has chosen it. The area ends above the block.
    const int scale = drawPlan(p, model, QRectF(50, 50, page.width() - 100, page.height() - 190));
    titleBlock(p, block, QStringLiteral("TOP VIEW (2D)"), s, QStringLiteral("1:%1").arg(scale), 1,
               1);
    // North arrow.
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF n(60, page.height() - 70);
    p.setPen(QPen(Ink, 0.8));
    p.setBrush(Ink);
    p.drawPolygon(
        QPolygonF({n + QPointF(0, -22), n + QPointF(7, 8), n + QPointF(0, 3), n + QPointF(-7, 8)}));
    p.setFont(Artwork::font(9, QFont::Bold));
    p.drawText(QRectF(n.x() - 10, n.y() - 40, 20, 14), Qt::AlignCenter, QStringLiteral("N"));
    p.setFont(Artwork::font(7, QFont::Normal));
    // The box ends at x = 420 and the title block starts at 500 on this page, so long text wraps
    // before it gets there.
    p.drawText(QRectF(90, page.height() - 92, 330, 50), Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("Use zone shown hatched. Minimum area %1; maximum fall height %2. "
                              "Dashed outlines show roofs overhead.")
                   .arg(s.minimumArea, s.maxFallHeight));
    p.end();
    return doc.finish(error);
}

bool DrawingWriter::writeView(const QString &file, const PlaygroundModel &model, const Subject &s,
                              QString *error)
{
    Document doc(file, QStringLiteral("3D view - Design No. ") + s.id, true);
    QPainter p(doc.writer.get());
    const QSizeF page = doc.page();
    frame(p, page);
    // Marked NTS below because the view is scaled to fill its area and has no fixed ratio.
    drawView(p, model, QRectF(40, 40, page.width() - 80, page.height() - 170), 0.7f, true);
    titleBlock(p, QRectF(page.width() - 22 - 270, page.height() - 22 - 95, 270, 95),
               QStringLiteral("3D VIEW"), s, QStringLiteral("NTS"), 1, 1);
    p.end();
    return doc.finish(error);
}

bool DrawingWriter::writeSheet(const QString &file, const PlaygroundModel &model, const Subject &s,
                               QString *error)
{
    Document doc(file, QStringLiteral("Design sheet - Design No. ") + s.id, false);
    QPainter p(doc.writer.get());
    const QSizeF page = doc.page();
    p.fillRect(QRectF(0, 0, page.width(), 90), Accent);
    p.setPen(Qt::white);
    p.setFont(Artwork::font(26, QFont::ExtraBold));
    p.drawText(QRectF(40, 18, page.width() - 80, 34), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Design No. ") + s.id);
    QString title = s.title;
    title.replace(QLatin1Char('\n'), QLatin1Char(' '));
    p.setFont(Artwork::font(12, QFont::Medium));
    p.drawText(QRectF(40, 54, page.width() - 80, 20), Qt::AlignLeft | Qt::AlignVCenter, title);
    drawView(p, model, QRectF(40, 110, page.width() - 80, 330), 2.2f, true);

    p.setPen(Ink);
    p.setFont(Artwork::font(11, QFont::Bold));
    p.drawText(QRectF(40, 460, 300, 18), Qt::AlignLeft, QStringLiteral("Play components"));
    p.setFont(Artwork::font(9, QFont::Normal));
    qreal y = 484;
    int column = 0;
    // A column holds 14 lines, from y = 484 in steps of 15 down to 679, since 694 passes the limit
    // of 682. After two columns, 28 components, the list is cut off.
    for (const PlayComponent &c : s.components) {
        if (y > page.height() - 110) {
            if (++column > 1)
                break;
            y = 484;
        }
        p.drawText(QRectF(40 + column * 270, y, 260, 14), Qt::AlignLeft,
                   QStringLiteral("\u2022  %1 \u2013 %2").arg(c.name, c.type));
        y += 15;
    }
    p.setFont(Artwork::font(8, QFont::Normal));
    p.setPen(Line);
    p.drawText(
        QRectF(40, page.height() - 70, page.width() - 80, 40), Qt::AlignLeft | Qt::TextWordWrap,
        QStringLiteral(
            "Minimum area %1  \u00b7  Maximum fall height %2\nBrantwells Playground Equipment  "
            "\u00b7  Details subject to change.")
            .arg(s.minimumArea, s.maxFallHeight));
    p.end();
    return doc.finish(error);
}

// The cover takes its colours from the model's look and shows the view without edges; the second
// page has the story, the plan and the list of parts.
bool DrawingWriter::writeBrochure(const QString &file, const PlaygroundModel &model,
                                  const Subject &s, QString *error)
{
    Document doc(file, QStringLiteral("Brochure - Design No. ") + s.id, false);
    QPainter p(doc.writer.get());
    const QSizeF page = doc.page();
    const PlaygroundLook &look = model.look();
    QString title = s.title;
    // Fixed breaks are removed so that the large type can wrap to the width of its box.
    title.replace(QLatin1Char('\n'), QLatin1Char(' '));

    p.fillRect(QRectF(0, 0, page.width(), page.height()), light(look.panels, 85));
    p.fillRect(QRectF(0, 0, page.width(), 220), look.posts.darker(120));
    p.setPen(Qt::white);
    p.setFont(Artwork::font(34, QFont::ExtraBold));
    p.drawText(QRectF(48, 60, page.width() - 96, 100), Qt::AlignLeft | Qt::TextWordWrap, title);
    p.setFont(Artwork::font(14, QFont::Medium));
    p.drawText(QRectF(48, 170, page.width() - 96, 24), Qt::AlignLeft, s.location);
    drawView(p, model, QRectF(40, 250, page.width() - 80, 420), 3.6f, false);
    p.setPen(Ink);
    p.setFont(Artwork::font(12, QFont::Bold));
    p.drawText(QRectF(48, page.height() - 80, page.width() - 96, 20), Qt::AlignLeft,
               QStringLiteral("Design No. ") + s.id);

    // Starts the next page under the active painter, which keeps its pen and font; they are set
    // anew for each text below.
    doc.writer->newPage();
    p.fillRect(QRectF(0, 0, page.width(), page.height()), Qt::white);
    p.setPen(Accent);
    p.setFont(Artwork::font(20, QFont::Bold));
    p.drawText(QRectF(48, 48, page.width() - 96, 30), Qt::AlignLeft, QStringLiteral("The story"));
    p.setPen(Ink);
    p.setFont(Artwork::font(11, QFont::Normal));
    p.drawText(QRectF(48, 90, page.width() - 96, 200), Qt::AlignLeft | Qt::TextWordWrap, s.story);
    p.setPen(Accent);
    p.setFont(Artwork::font(16, QFont::Bold));
    p.drawText(QRectF(48, 300, page.width() - 96, 24), Qt::AlignLeft, QStringLiteral("Top view"));
    // The chosen scale is not printed here, so the result is ignored.
    drawPlan(p, model, QRectF(48, 330, page.width() - 96, 300));
    p.setPen(Ink);
    p.setFont(Artwork::font(9, QFont::Normal));
    QStringList names;
    for (const PlayComponent &c : s.components)
        names.append(c.name);
    // Passing the three texts in a single arg() call fills the markers in one pass, so a '%1'
    // within a name is not replaced by a later text.
    p.drawText(QRectF(48, page.height() - 110, page.width() - 96, 70),
               Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("Includes: %1.\nMinimum area %2; maximum fall height %3.")
                   .arg(names.join(QStringLiteral(", ")), s.minimumArea, s.maxFallHeight));
    p.end();
    return doc.finish(error);
}
