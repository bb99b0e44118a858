/*
 * Sets up a footer button with the share icon and label, in the idle colour instead of white.
 */
#include "detail/sharebutton.h"

#include "detail/casestudystyle.h"

ShareButton::ShareButton(QGraphicsItem *parent)
    : StudyIconButton(QStringLiteral("detail/share.svg"), tr("Share"), parent)
{
    setTint(CaseStudyStyle::BUTTON_IDLE);
}
