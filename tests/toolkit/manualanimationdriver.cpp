#include "manualanimationdriver.h"

#include <QCoreApplication>
#include <QVariantAnimation>

ManualAnimationDriver::ManualAnimationDriver(QObject *parent) : QAnimationDriver(parent)
{
    install();
    _keepAlive = new QVariantAnimation(this);
    _keepAlive->setStartValue(0.0);
    _keepAlive->setEndValue(1.0);
    _keepAlive->setDuration(1000);
    _keepAlive->setLoopCount(-1);
    _keepAlive->start();
    QCoreApplication::processEvents();
}

ManualAnimationDriver::~ManualAnimationDriver()
{
    _keepAlive->stop();
    uninstall();
}

void ManualAnimationDriver::start()
{
    _elapsed = 0;
    QAnimationDriver::start();
}

void ManualAnimationDriver::advanceBy(qint64 ms)
{
    // Animations join on the next turn of the event loop; steps as a display would tick.
    QCoreApplication::processEvents();
    while (ms > 0) {
        const qint64 step = std::min<qint64>(ms, 16);
        _elapsed += step;
        ms -= step;
        advance();
        QCoreApplication::processEvents();
    }
}
