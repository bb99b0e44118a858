#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// The look shared by the case-study screen and its views: colours and type sizes of the
// texts that stand on frosted glass.
namespace CaseStudyStyle {

inline const QColor INK = QColor(0x22, 0x2E, 0x3A);
inline const QColor HEADING = QColor(0x1B, 0x35, 0x50);
inline const QColor MUTED = QColor(0x44, 0x52, 0x5F);
// The footer's section buttons stand on a pale frost whose shade follows the photograph:
// even the idle label keeps 4.5:1 on it, and the active one is darker still.
inline const QColor BUTTON_IDLE = QColor(0x55, 0x5A, 0x5F);
inline const QColor BUTTON_ACTIVE = QColor(0x1B, 0x27, 0x33);

constexpr qreal TITLE_PX = 30;
constexpr qreal LOCATION_PX = 15;
constexpr qreal FOOTER_TITLE_PX = 14;
constexpr qreal FOOTER_LOCATION_PX = 12;
constexpr qreal BODY_PX = 15;
constexpr qreal HEADING_PX = 13;
constexpr qreal DISCLAIMER_PX = 11;

// Lists and paragraphs inside HTML fields.
inline const QString HTML_CSS = QStringLiteral(
    "ul { margin-top: 2px; margin-bottom: 0px; margin-left: 0px; -qt-list-indent: 1; }"
    "li { margin-bottom: 3px; }"
    "p { margin: 0px; }");

} // namespace CaseStudyStyle
