#pragma once

#include <QAbstractAnimation>

class QVariantAnimation;

// Drives every Tween by hand: advanceBy(ms) moves all running animations forward by
// exactly that much time, in display-sized steps, processing events between steps.
class StudyAnimation : public QAnimationDriver
{
public:
    explicit StudyAnimation(QObject *parent = nullptr);
    ~StudyAnimation() override;

    void advanceBy(qint64 ms);
    qint64 elapsed() const override { return _elapsed; }

protected:
    void start() override;

private:
    qint64 _elapsed = 0;
    QVariantAnimation *_keepAlive = nullptr;
};
