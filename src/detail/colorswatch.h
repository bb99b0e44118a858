#pragma once

#include <QColor>
#include <QGraphicsObject>

// A colour sample of the components view: a 36 by 36 half-transparent white frame
// around a 30 by 30 square of the colour.
class ColorSwatch : public QGraphicsObject
{
    Q_OBJECT
public:
    static constexpr int SIZE = 36;
    static constexpr int INNER = 30;

    explicit ColorSwatch(QGraphicsItem *parent = nullptr);

    // hex holds the red, green and blue digits ("FF8800"); a value that does not read as
    // a hexadecimal number draws black.
    void setColor(const QString &hex);
    QColor color() const { return _color; }
    QString hex() const { return _hex; }

    static QColor parseHex(const QString &hex);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QString _hex;
    QColor _color = Qt::black;
};
