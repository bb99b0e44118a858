#pragma once

#include <QVariant>

// Lets go of a value on a pool thread. A result set of thousands of rows takes tens of
// milliseconds to free; let go on the UI thread, it would hold up the next frame. The
// value must be one that nothing changes any more (a list of rows replaced by another):
// its last reference then goes away on the pool thread.
namespace BackgroundRelease {
void drop(QVariant value);
}
