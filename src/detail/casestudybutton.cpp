/*
 * Tints a button as it becomes active or idle, and keeps the one active button in a file-wide
 * pointer so that activating another turns the previous one grey.
 */
#include "detail/casestudybutton.h"

#include "detail/casestudystyle.h"

namespace {
QPointer<CaseStudyButton> g_active;
}

CaseStudyButton::CaseStudyButton(const QString &icon, const QString &label, QGraphicsItem *parent)
    : StudyIconButton(icon, label, parent)
{
    setTint(CaseStudyStyle::BUTTON_IDLE);
}

CaseStudyButton::~CaseStudyButton()
{
    // The guarded pointer would clear itself only later, in QObject's destructor.
    if (g_active == this)
        g_active = nullptr;
}

void CaseStudyButton::setActive()
{
    tintTo(CaseStudyStyle::BUTTON_ACTIVE, TINT_MS);
    if (g_active && g_active != this)
        g_active->removeActive();
    g_active = this;
    _active = true;
}

void CaseStudyButton::removeActive()
{
    _active = false;
    tintTo(CaseStudyStyle::BUTTON_IDLE, TINT_MS);
}

CaseStudyButton *CaseStudyButton::activeButton()
{
    return g_active;
}
