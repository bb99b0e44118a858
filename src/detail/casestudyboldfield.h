#pragma once

#include "platform/displayobject.h"

class CaseStudyText;

// A single bold heading on a line of its own width: "Colors Shown" above the
// swatches, which therefore start on the next row of their flow.
class CaseStudyBoldField : public DisplayObject
{
    Q_OBJECT
public:
    explicit CaseStudyBoldField(qreal width, QGraphicsItem *parent = nullptr);

    void init(const QString &text);
    QString text() const;

    CaseStudyText *heading_txt() const { return _heading; }

    QRectF boundingRect() const override;

private:
    CaseStudyText *_heading;
    qreal _width;
};
