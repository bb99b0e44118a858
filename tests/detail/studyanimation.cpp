#include "studyanimation.h"

#include <QCoreApplication>
#include <QVariantAnimation>

StudyAnimation::StudyAnimation(QObject *parent) : QAnimationDriver(parent)
{
    install();
    // Qt stops a driver when no animation runs and then reads the wall clock: one
    // endless animation keeps the manual time in charge.
    _keepAlive = new QVariantAnimation(this);
    _keepAlive->setStartValue(0.0);
    _keepAlive->setEndValue(1.0);
    _keepAlive->setDuration(1000);
    _keepAlive->setLoopCount(-1);
    _keepAlive->start();
    QCoreApplication::processEvents();
}

StudyAnimation::~StudyAnimation()
{
    _keepAlive->stop();
    uninstall();
}

void StudyAnimation::start()
{
    _elapsed = 0;
    QAnimationDriver::start();
}

void StudyAnimation::advanceBy(qint64 ms)
{
    QCoreApplication::processEvents();
    while (ms > 0) {
        const qint64 step = std::min<qint64>(ms, 16);
        _elapsed += step;
        ms -= step;
        advance();
        QCoreApplication::processEvents();
    }
}
