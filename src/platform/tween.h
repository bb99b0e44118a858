#pragma once

#include <QByteArray>
#include <QEasingCurve>
#include <QVariant>
#include <functional>

class QObject;
class QGraphicsObject;
class QVariantAnimation;

// Property animations with the application's default easing (OutQuad) and completion
// callbacks. A new tween of a property replaces the one running on it, starting from
// where the property is now. A duration of 0 sets the value and completes at once.
//
// Fades follow one rule: fading in shows the object and animates opacity to 1; fading
// out animates it to 0 and hides it at the end, so that it takes no touches.
class Tween
{
public:
    using Done = std::function<void()>;

    static QVariantAnimation *to(QObject *target, const QByteArray &property, const QVariant &end,
                                 int ms, Done done = {},
                                 QEasingCurve easing = QEasingCurve::OutQuad);

    // Animates a plain value from..to, calling step with each value; owned by owner.
    static QVariantAnimation *run(QObject *owner, const QByteArray &key, qreal from, qreal to,
                                  int ms, std::function<void(qreal)> step, Done done = {},
                                  QEasingCurve easing = QEasingCurve::OutQuad);

    static void fadeIn(QGraphicsObject *item, int ms = 250, Done done = {});
    static void fadeOut(QGraphicsObject *item, int ms = 250, Done done = {});

    static void kill(QObject *target, const QByteArray &property = {});
    static bool isTweening(QObject *target, const QByteArray &property = {});
};
