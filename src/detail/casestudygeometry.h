#pragma once

#include <QRect>
#include <QSize>

// The measures of the case-study screen, read from the screen metrics at the time of
// the call (1024 by 768 on the design screen, 969 wide right of the sidebar).
//
// Views are centred in the content region of their host; the host's view sits 55 to
// the right (beside the sidebar). Frost regions are in the coordinates of the frosted
// layer container, which starts 55 from the screen's left edge.
namespace CaseStudyGeometry {

constexpr int SIDEBAR = 55;
constexpr int CONTENT_REGION_HEIGHT = 720;
constexpr int MAX_VIEW_WIDTH = 720;
constexpr int MAX_VIEW_HEIGHT = 640;
// Views up to 645 high are clipped without scrolling: the last few pixels are padding.
constexpr int SCROLL_THRESHOLD = 645;
constexpr int BAR_GAP = 20;
constexpr int BAR_RIGHT_PADDING = 25;
constexpr int BAR_RIGHT_MARGIN = 20;
constexpr int AGE_ICON_SIZE = 32;
constexpr int AGE_ICON_ARTWORK_SIZE = 100;
constexpr int AGE_ICON_GAP = 10;

// The region in which a view is centred, in the coordinates of its host.
QRect contentRegion();
// The visible part of a view: its size capped at 720 by 640.
QSize clipSize(QSizeF viewSize);
bool scrolls(qreal viewHeight);
// Top-left of the host that centres a clip of that size in the content region.
QPoint hostPosition(QSize clip);

QRect footerFrostRegion();
QRect fullFrostRegion();
// The frosted box behind the large title and location.
QRect titleFrostRegion(qreal titleWidth, qreal locationWidth, qreal titleY, qreal locationY,
                       bool locationEmpty);

// Left edge of the section-button bar.
qreal barX(qreal barWidth);
qreal nextButtonX();
qreal logoX(qreal logoWidth);
// The logo stands 10 above the disclaimer's background, or above the footer when the
// design has no disclaimer (background height 0).
qreal logoY(qreal footerY, qreal disclaimerBackgroundHeight, qreal logoHeight);
// The disclaimer sits on top of the footer bar: its background is 8 higher than its text.
qreal disclaimerBackgroundHeight(qreal textHeight);
qreal disclaimerY(qreal backgroundHeight);
qreal disclaimerTextWidth();

// Where the footer's small texts start: right of the age icons.
qreal lowerTextX(qreal iconsX, int iconCount);

// The background bitmap: full screen width by int(screen height x full width / 969).
QSize backgroundSize();
qreal backgroundScale();
qreal backgroundY(qreal backgroundHeight);

// The position paged to from index by step, wrapping at both ends; -1 when the group is
// empty.
int pagedIndex(int index, int step, int groupSize);

} // namespace CaseStudyGeometry
