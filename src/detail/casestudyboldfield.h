#pragma once

#include "platform/displayobject.h"

class CaseStudyText;

// A single bold heading, growing to the right: "Colors Shown" above the swatches.
class CaseStudyBoldField : public DisplayObject
{
    Q_OBJECT
public:
    explicit CaseStudyBoldField(QGraphicsItem *parent = nullptr);

    void init(const QString &text);
    QString text() const;

    CaseStudyText *heading_txt() const { return _heading; }

    QRectF boundingRect() const override;

private:
    CaseStudyText *_heading;
};
