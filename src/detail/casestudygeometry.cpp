/*
 * Pure arithmetic for placing the parts of the case-study screen, with no state of its own. A
 * view's size goes through clipSize() and the result through hostPosition(), while the
 * disclaimer's text height goes through disclaimerBackgroundHeight() into disclaimerY() and
 * logoY().
 */
#include "detail/casestudygeometry.h"

#include "core/constants.h"

#include <algorithm>
#include <cmath>

namespace CaseStudyGeometry {

QRect contentRegion()
{
    return QRect(0, 0, Constants::SCREEN_WIDTH, CONTENT_REGION_HEIGHT);
}

QSize clipSize(QSizeF viewSize)
{
    // Fractions round up before the cap, so no part of a pixel is cut off: 700.2 by 900 gives 701
    // by 640.
    return QSize(std::min(int(std::ceil(viewSize.width())), MAX_VIEW_WIDTH),
                 std::min(int(std::ceil(viewSize.height())), MAX_VIEW_HEIGHT));
}

bool scrolls(qreal viewHeight)
{
    return viewHeight > SCROLL_THRESHOLD;
}

QPoint hostPosition(QSize clip)
{
    // Halved and rounded down, also for odd or negative remainders.
    const auto half = [](int v) { return int(std::floor(v / 2.0)); };
    // On the design screen a 720 by 640 clip leaves 249 by 80 and lands at (124, 40).
    const QRect region = contentRegion();
    return QPoint(region.x() + half(region.width() - clip.width()),
                  region.y() + half(region.height() - clip.height()));
}

QRect footerFrostRegion()
{
    return QRect(0, CONTENT_REGION_HEIGHT, Constants::SCREEN_WIDTH_FULL, Constants::SCREEN_HEIGHT);
}

QRect fullFrostRegion()
{
    return QRect(0, 0, Constants::SCREEN_WIDTH_FULL, Constants::SCREEN_HEIGHT);
}

QRect titleFrostRegion(qreal titleWidth, qreal locationWidth, qreal titleY, qreal locationY,
                       bool locationEmpty)
{
    // Without a location the box ends 10 past the title's y, so a titleY of 60 gives a height of
    // 70.
    const int h = locationEmpty ? int(titleY + 10) : int(locationY);
    return QRect(20, 30, int(std::max(titleWidth, locationWidth) + 40), h);
}

qreal barX(qreal barWidth)
{
    return Constants::SCREEN_WIDTH - barWidth - BAR_RIGHT_MARGIN;
}

qreal nextButtonX()
{
    return Constants::SCREEN_WIDTH_FULL - 50;
}

qreal logoX(qreal logoWidth)
{
    return Constants::SCREEN_WIDTH_FULL - logoWidth - 10;
}

qreal logoY(qreal footerY, qreal disclaimerBackgroundHeight, qreal logoHeight)
{
    return footerY - disclaimerBackgroundHeight - logoHeight - 10;
}

qreal disclaimerBackgroundHeight(qreal textHeight)
{
    return textHeight + 8;
}

qreal disclaimerY(qreal backgroundHeight)
{
    // Puts the text 4 below the top of a background that ends at y 0: a height of 28 gives -24.
    return 4 - backgroundHeight;
}

qreal disclaimerTextWidth()
{
    return Constants::SCREEN_WIDTH - 50;
}

qreal lowerTextX(qreal iconsX, int iconCount)
{
    return iconsX + (AGE_ICON_SIZE + AGE_ICON_GAP) * iconCount;
}

qreal backgroundScale()
{
    return Constants::SCREEN_WIDTH_FULL / 969.0;
}

QSize backgroundSize()
{
    return QSize(Constants::SCREEN_WIDTH_FULL,
                 int(Constants::SCREEN_HEIGHT * Constants::SCREEN_WIDTH_FULL / 969.0));
}

qreal backgroundY(qreal backgroundHeight)
{
    // Negative when the picture is taller than the screen, which crops both ends equally: 811 on
    // 768 gives -21.5.
    return (Constants::SCREEN_HEIGHT - backgroundHeight) / 2.0;
}

int pagedIndex(int index, int step, int groupSize)
{
    if (groupSize <= 0)
        return -1;
    // In a group of 5, index 0 with step -1 gives 4, and index 4 with step 1 gives 0. A larger
    // step past the end also lands on 0; the excess is not carried over.
    const int next = index + step;
    if (next < 0)
        return groupSize - 1;
    if (next >= groupSize)
        return 0;
    return next;
}

} // namespace CaseStudyGeometry
