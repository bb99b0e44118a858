#pragma once

#include "toolkit/tapbutton.h"

#include <QColor>
#include <QPixmap>
#include <QString>

// A button of the case-study footer bar: a line icon over a short label, drawn entirely
// in one colour (its tint), which can change over a short animation. The white artwork is
// rendered once; a change of tint only recolours it. Taps are a press and a release
// inside the button.
class StudyIconButton : public TapButton
{
    Q_OBJECT
    Q_PROPERTY(QColor tint READ tint WRITE setTint)
public:
    static constexpr int WIDTH = 64;
    static constexpr int HEIGHT = 44;
    static constexpr int ICON_SIZE = 22;

    // icon is the artwork name ("detail/study_home.svg").
    StudyIconButton(const QString &icon, const QString &label, QGraphicsItem *parent = nullptr);

    QString label() const { return _label; }

    QColor tint() const { return _tint; }
    void setTint(const QColor &colour);
    // Animates the tint (full opacity) over ms milliseconds.
    void tintTo(const QColor &colour, int ms);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QPixmap renderArtwork() const;
    void recolour();

    QString _icon;
    QString _label;
    QPixmap _artwork;
    QPixmap _coloured;
    QColor _tint;
};
