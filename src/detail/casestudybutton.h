#pragma once

#include "detail/studyiconbutton.h"

#include <QPointer>

// A section button of the case-study screen (home, details, gallery, videos, components,
// related). One of them, class-wide, is the active button, drawn dark grey; the others
// are grey. A new button starts grey.
class CaseStudyButton : public StudyIconButton
{
    Q_OBJECT
public:
    static constexpr int TINT_MS = 250;

    CaseStudyButton(const QString &icon, const QString &label, QGraphicsItem *parent = nullptr);
    ~CaseStudyButton() override;

    // Tints this button dark grey, lets the previously active one go grey, and makes
    // this one the active button.
    void setActive();
    // Marks it inactive and tints it grey.
    void removeActive();
    bool active() const { return _active; }

    static CaseStudyButton *activeButton();

private:
    bool _active = false;
};
