#pragma once

#include "platform/displayobject.h"

class CaseStudyText;

// A heading over a content text, both HTML, wrapping at the field's width. After every
// change the content sits right below the heading and counts 4 pixels more than its
// text, which spaces a column of fields evenly.
class CaseStudyNarrowField : public DisplayObject
{
    Q_OBJECT
public:
    explicit CaseStudyNarrowField(qreal width, QGraphicsItem *parent = nullptr);

    void setContent(const QString &heading, const QString &content);
    void setHeading(const QString &heading);
    void setContentText(const QString &content);

    CaseStudyText *heading_txt() const { return _heading; }
    CaseStudyText *content_txt() const { return _content; }
    // Height given to the content text: its text height + 4.
    qreal contentHeight() const { return _contentHeight; }

    QRectF boundingRect() const override;

private:
    void layout();

    CaseStudyText *_heading;
    CaseStudyText *_content;
    qreal _width;
    qreal _contentHeight = 4;
};
