#pragma once

#include <QAbstractAnimation>

class QVariantAnimation;

// Drives Qt's animations (and so every Tween) by hand: advanceBy(ms) moves all running
// animations forward by exactly that much time.
//
// Qt reads a driver's elapsed() as the time since the driver started, and falls back on
// the wall clock while it is stopped (it stops it whenever no animation runs). A
// never-ending animation keeps it running, so every step is a difference of manual times.
class ManualAnimationDriver : public QAnimationDriver
{
public:
    explicit ManualAnimationDriver(QObject *parent = nullptr);
    ~ManualAnimationDriver() override;

    void advanceBy(qint64 ms);
    qint64 elapsed() const override { return _elapsed; }

protected:
    void start() override;

private:
    qint64 _elapsed = 0;
    QVariantAnimation *_keepAlive = nullptr;
};
