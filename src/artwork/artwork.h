#pragma once

#include <QFont>
#include <QPixmap>
#include <QSize>
#include <QString>

class QSvgRenderer;

// Access to the bundled artwork: the Manrope font family and the SVG pictures below
// ":/artwork/". SVGs are rendered at the display's pixel ratio and cached per size.
class Artwork
{
public:
    // Registers the bundled fonts once; returns the family name.
    static QString loadFonts();
    static QString fontFamily();
    static QFont font(qreal pixelSize, int weight = QFont::Normal);

    // name is the path below ":/artwork/", such as "shell/logo.svg".
    static QString path(const QString &name);
    static bool exists(const QString &name);
    static QSvgRenderer *renderer(const QString &name);
    // Natural size of the SVG (its view box) in points.
    static QSize naturalSize(const QString &name);
    // The picture rendered at size points (natural size when empty) and at the given
    // device pixel ratio (the screen's when 0).
    static QPixmap pixmap(const QString &name, QSize size = {}, qreal dpr = 0);

    // The screen's device pixel ratio (1 without a screen).
    static qreal displayRatio();

    static void clearCache();
};
