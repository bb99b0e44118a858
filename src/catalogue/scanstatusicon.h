#pragma once

#include "platform/displayobject.h"

#include <QString>

class QVariantAnimation;

// The scan screen's status emblem, 120 by 120 points, in one of four labelled states:
// "ready" (a viewfinder with a picture in it), "scanning" (the viewfinder with a line
// sweeping up and down it, for as long as the state lasts), "success" (a check mark)
// and "failed" (an exclamation mark). The sweep runs on Qt's animation driver, so it
// stays smooth while the application's frame rate is lowered during a scan.
class ScanStatusIcon : public DisplayObject
{
    Q_OBJECT
public:
    static inline const QString READY = QStringLiteral("ready");
    static inline const QString SCANNING = QStringLiteral("scanning");
    static inline const QString SUCCESS = QStringLiteral("success");
    static inline const QString FAILED = QStringLiteral("failed");
    static constexpr int SIZE = 120;
    // One sweep down and back up.
    static constexpr int SWEEP_MS = 1400;

    explicit ScanStatusIcon(QGraphicsItem *parent = nullptr);
    ~ScanStatusIcon() override;

    QString state() const { return _state; }
    // One of the four names; anything else is refused (logged) and the state stays.
    void setState(const QString &state);
    // Goes to "scanning" and starts the sweep.
    void play();
    bool isAnimating() const;
    // Where the sweeping line is, from 0 (top of the viewfinder) to 1 (bottom).
    qreal sweep() const { return _sweep; }

    static QString artworkFor(const QString &state);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QString _state = READY;
    qreal _sweep = 0;
    QVariantAnimation *_animation = nullptr;
};
