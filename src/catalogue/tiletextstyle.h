#pragma once

#include <QFont>
#include <QFontMetricsF>

// A font of the catalogue tiles' texts with its metrics, made once per size and weight:
// a list lays out hundreds of tiles at a time. The returned reference lives as long as
// the application.
struct TileTextStyle
{
    QFont font;
    QFontMetricsF metrics;

    static const TileTextStyle &get(qreal pixelSize, QFont::Weight weight);

private:
    explicit TileTextStyle(const QFont &f) : font(f), metrics(f) {}
};
