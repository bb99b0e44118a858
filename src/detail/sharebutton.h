#pragma once

#include "detail/studyiconbutton.h"

// The share button of the case-study footer bar: grey like an idle section button, and
// never active.
class ShareButton : public StudyIconButton
{
    Q_OBJECT
public:
    explicit ShareButton(QGraphicsItem *parent = nullptr);
};
