#pragma once

#include "platform/displayobject.h"

#include <QSizeF>
#include <QString>

// The age emblem of a design: one of four labelled states, "featured", "5-12yr",
// "2-5yr" and "6-23mo", drawn from vector artwork 100 by 100 points. A featured design
// shows "featured" whatever its ages; any other shows the state of the first code of
// its "~"-separated age list. A first code that names no state shows nothing, and the
// icon keeps its size so the tile around it lays out the same.
//
// Callers size it: setSize() draws it at another size (30 by 30 on a tile), and a scale
// transform shrinks it as a whole (the case-study footer).
class AgeIcon : public DisplayObject
{
    Q_OBJECT
public:
    static inline const QString FEATURED = QStringLiteral("featured");
    static inline const QString AGE_5_12 = QStringLiteral("5-12yr");
    static inline const QString AGE_2_5 = QStringLiteral("2-5yr");
    static inline const QString AGE_6_23 = QStringLiteral("6-23mo");
    static constexpr int NATURAL_SIZE = 100;

    explicit AgeIcon(QGraphicsItem *parent = nullptr);

    void setIcon(const QString &designType, const QString &ages);
    // The state shown: one of the four names, or empty when no emblem is shown.
    QString state() const { return _state; }
    void setState(const QString &state);

    // The state that setIcon would choose.
    static QString stateFor(const QString &designType, const QString &ages);
    // Artwork of a state ("catalogue/age_5_12.svg"), empty for an unknown state.
    static QString artworkFor(const QString &state);

    QSizeF size() const { return _size; }
    void setSize(QSizeF size);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QString _state;
    QSizeF _size{NATURAL_SIZE, NATURAL_SIZE};
};
