#include "manualanimationdriver.h"

ManualAnimationDriver::ManualAnimationDriver(QObject *parent) : QAnimationDriver(parent)
{
    install();
}

ManualAnimationDriver::~ManualAnimationDriver()
{
    uninstall();
}

void ManualAnimationDriver::advanceBy(qint64 ms)
{
    // Small steps, as a display would tick, so completion callbacks run in order.
    while (ms > 0) {
        const qint64 step = std::min<qint64>(ms, 16);
        _elapsed += step;
        ms -= step;
        advance();
    }
}
