#pragma once

#include <QColor>

// The colours and measures the drawer pages share with the drawer around them.
namespace InfoStyle {

inline const QColor INK(0xE4, 0xEB, 0xF2);                   // body copy on the drawer's navy
inline const QColor MUTED(0x8F, 0xA8, 0xC2);                 // secondary text, unselected topics
inline const QColor ACCENT(0xF2, 0xA9, 0x3B);                // links and marks
inline const QColor CONTROL(0xFF, 0xFF, 0xFF, 0x1F);         // button faces
inline const QColor CONTROL_PRESSED(0xFF, 0xFF, 0xFF, 0x38); // a button under the finger
inline const QColor RULE(0xFF, 0xFF, 0xFF, 0x24);

inline constexpr int PAGE_WIDTH = 685;
inline constexpr int PAGE_HEIGHT = 680; // above the drawer's footer line
inline constexpr int MARGIN = 44;
inline constexpr int TITLE_TOP = 40;

} // namespace InfoStyle
