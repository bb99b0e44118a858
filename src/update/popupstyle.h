#pragma once

#include <QColor>

// The look of the update dialog and its parts: navy type on frosted glass, the accent
// colour for the action that moves on.
namespace PopupStyle {

inline const QColor HEADING = QColor(0x1B, 0x35, 0x50);
inline const QColor INK = QColor(0x2A, 0x36, 0x42);
inline const QColor MUTED = QColor(0x4F, 0x5E, 0x6C);
inline const QColor ACCENT = QColor(0xF2, 0xA9, 0x3B);
inline const QColor ACCENT_PRESSED = QColor(0xD8, 0x90, 0x24);
inline const QColor ON_ACCENT = QColor(0x1B, 0x25, 0x30);
inline const QColor OUTLINE_FILL = QColor(255, 255, 255, 110);
inline const QColor OUTLINE_PRESSED = QColor(0x1B, 0x35, 0x50, 40);
inline const QColor TRACK = QColor(0x1B, 0x35, 0x50, 38);
inline const QColor EDGE = QColor(255, 255, 255, 190);

} // namespace PopupStyle
