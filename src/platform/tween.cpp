/*
 * Runs property and value animations, keeping at most one for each pair of object and key in
 * g_running. to() and run() share one course: without a duration they kill the running animation,
 * apply the end value and call done directly; otherwise the new animation replaces the old, gets
 * its completion handler and starts. A replaced or killed animation never calls its done.
 */
#include "platform/tween.h"

#include <QGraphicsObject>
#include <QHash>
#include <QPointer>
#include <QPropertyAnimation>

namespace {
using Key = QPair<QObject *, QByteArray>;
// The weak pointers turn null when an animation is deleted along with its owner.
QHash<Key, QPointer<QVariantAnimation>> g_running;

void replace(QObject *target, const QByteArray &property, QVariantAnimation *anim)
{
    const Key key(target, property);
    if (QPointer<QVariantAnimation> old = g_running.value(key)) {
        // Disconnecting drops the old completion handler, and with it the deletion done there, so
        // deleteLater() is called here instead.
        old->disconnect();
        old->stop();
        old->deleteLater();
    }
    g_running.insert(key, anim);
    QObject::connect(anim, &QObject::destroyed, [key, anim] {
        // The weak pointer already reads null when destroyed is emitted, hence the second test. An
        // entry that now holds a newer animation is kept.
        if (g_running.value(key) == anim || g_running.value(key).isNull())
            g_running.remove(key);
    });
}

void finish(QVariantAnimation *anim, const Tween::Done &done)
{
    QObject::connect(anim, &QVariantAnimation::finished, anim, [anim, done] {
        // Deferred, because the animation is still emitting its own signal.
        anim->deleteLater();
        if (done)
            done();
    });
}
} // namespace

QVariantAnimation *Tween::to(QObject *target, const QByteArray &property, const QVariant &end,
                             int ms, Done done, QEasingCurve easing)
{
    if (!target)
        return nullptr;
    if (ms <= 0) {
        kill(target, property);
        target->setProperty(property.constData(), end);
        if (done)
            done();
        return nullptr;
    }
    auto *anim = new QPropertyAnimation(target, property, target);
    // A fade-out caught at opacity 0.4 is thus turned round from 0.4, over the full new duration.
    anim->setStartValue(target->property(property.constData()));
    anim->setEndValue(end);
    anim->setDuration(ms);
    anim->setEasingCurve(easing);
    replace(target, property, anim);
    finish(anim, done);
    anim->start();
    return anim;
}

QVariantAnimation *Tween::run(QObject *owner, const QByteArray &key, qreal from, qreal to, int ms,
                              std::function<void(qreal)> step, Done done, QEasingCurve easing)
{
    if (ms <= 0) {
        kill(owner, key);
        step(to);
        if (done)
            done();
        return nullptr;
    }
    auto *anim = new QVariantAnimation(owner);
    anim->setStartValue(from);
    anim->setEndValue(to);
    anim->setDuration(ms);
    anim->setEasingCurve(easing);
    QObject::connect(anim, &QVariantAnimation::valueChanged, anim,
                     [step](const QVariant &v) { step(v.toReal()); });
    replace(owner, key, anim);
    finish(anim, done);
    anim->start();
    return anim;
}

void Tween::fadeIn(QGraphicsObject *item, int ms, Done done)
{
    if (!item)
        return;
    // Opacity is not reset, so an item already at 1 appears at once.
    item->setVisible(true);
    to(item, "opacity", 1.0, ms, std::move(done));
}

void Tween::fadeOut(QGraphicsObject *item, int ms, Done done)
{
    if (!item)
        return;
    QPointer<QGraphicsObject> guard(item);
    to(item, "opacity", 0.0, ms, [guard, done] {
        // Hiding comes before done, so a done that shows the item again has the last word.
        if (guard)
            guard->setVisible(false);
        if (done)
            done();
    });
}

// An empty property matches every key of the target, including those used with run().
void Tween::kill(QObject *target, const QByteArray &property)
{
    for (auto it = g_running.begin(); it != g_running.end();) {
        if (it.key().first == target && (property.isEmpty() || it.key().second == property)) {
            if (QVariantAnimation *anim = it.value()) {
                anim->disconnect();
                anim->stop();
                anim->deleteLater();
            }
            it = g_running.erase(it);
        } else {
            ++it;
        }
    }
}

bool Tween::isTweening(QObject *target, const QByteArray &property)
{
    for (auto it = g_running.cbegin(); it != g_running.cend(); ++it) {
        // A finished animation keeps its entry until it is deleted, so its state has to be tested
        // too.
        if (it.key().first == target && (property.isEmpty() || it.key().second == property) &&
            it.value() && it.value()->state() == QAbstractAnimation::Running)
            return true;
    }
    return false;
}
