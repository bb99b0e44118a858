/*
 * Moves a value into a pool task that clears it; invalid values start no task.
 */
#include "catalogue/backgroundrelease.h"

#include <QThreadPool>

namespace BackgroundRelease {

void drop(QVariant value)
{
    if (!value.isValid())
        return;
    QThreadPool::globalInstance()->start(
        [held = std::move(value)]() mutable { held = QVariant(); });
}

} // namespace BackgroundRelease
