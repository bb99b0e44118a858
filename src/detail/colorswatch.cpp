#include "detail/colorswatch.h"

#include <QPainter>
#include <QPen>

ColorSwatch::ColorSwatch(QGraphicsItem *parent) : QGraphicsObject(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
}

QColor ColorSwatch::parseHex(const QString &hex)
{
    bool ok = false;
    const QString digits = hex.trimmed();
    // Only bare hexadecimal digits count; a sign or prefix of its own does not.
    const bool bare = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return isxdigit(c.unicode()) && c.unicode() < 128;
    });
    const qulonglong value = bare ? digits.toULongLong(&ok, 16) : 0;
    if (!ok)
        return QColor(Qt::black);
    return QColor::fromRgb(QRgb(value & 0xFFFFFF));
}

void ColorSwatch::setColor(const QString &hex)
{
    _hex = hex;
    _color = parseHex(hex);
    update();
}

QRectF ColorSwatch::boundingRect() const
{
    return QRectF(0, 0, SIZE, SIZE);
}

void ColorSwatch::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->fillRect(QRectF(0, 0, SIZE, SIZE), QColor(255, 255, 255, 128));
    const int inset = (SIZE - INNER) / 2;
    const QRectF inner(inset, inset, INNER, INNER);
    painter->fillRect(inner, _color);
    // A thin darker edge, so that a white or very pale colour still shows on the frost
    // (about 3:1 against it).
    painter->setPen(QPen(QColor(0x1B, 0x27, 0x33, 140), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(inner.adjusted(0.5, 0.5, -0.5, -0.5));
}
