#pragma once

#include <QAbstractAnimation>

// Drives Qt's animations (and so every Tween) by hand: install() it, then advance(ms)
// moves all running animations forward by exactly that much time.
class ManualAnimationDriver : public QAnimationDriver
{
public:
    explicit ManualAnimationDriver(QObject *parent = nullptr);
    ~ManualAnimationDriver() override;

    void advanceBy(qint64 ms);
    qint64 elapsed() const override { return _elapsed; }

private:
    qint64 _elapsed = 0;
};
