#pragma once

#include <QString>

// Names of the notifications a kinetic scroller raises. IPhoneScroll raises them as the
// signals scrollStarted(), scrollEnded() and scrolled(); the names are kept for logs and
// for code that dispatches on text.
struct EventConstants
{
    // A drag has become a scroll gesture: lists stop their tiles taking taps.
    static inline const QString SCROLL_START = QStringLiteral("scroll_start");
    // That gesture has slowed down: tiles take taps again.
    static inline const QString SCROLL_ENDED = QStringLiteral("scroll_ended");
    // After every update step of the scroller.
    static inline const QString SCROLL = QStringLiteral("scroll");
};
