#pragma once

#include "toolkit/tapbutton.h"

#include <QString>

// The scan screen's "Scan" button: a green pill with a camera glyph and its label. It
// reports taps with clicked() while it is usable; setUsable(false) dims it to half
// opacity and lets it take no taps (during a scan, or on a device without a camera).
class ScanButton : public TapButton
{
    Q_OBJECT
public:
    static constexpr int WIDTH = 200;
    static constexpr int HEIGHT = 56;
    //: The scan screen's button that starts a scan
    static inline const QString LABEL = QStringLiteral(QT_TRANSLATE_NOOP("ScanButton", "Scan"));

    explicit ScanButton(QGraphicsItem *parent = nullptr);

    void setUsable(bool usable);
    bool isUsable() const { return _usable; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    bool _usable = true;
};
