#pragma once

#include "platform/displayobject.h"

class CaseStudyText;

// A field of a related-design tile: a heading over a content text, both HTML, growing
// from the left at fixed places. After every change the content counts 4 pixels more
// than its text. Takes no touches: a press on it belongs to the tile.
class CaseStudyRelatedField : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr qreal CONTENT_Y = 17;

    explicit CaseStudyRelatedField(qreal width, QGraphicsItem *parent = nullptr);

    void setContent(const QString &heading, const QString &content);
    void setHeading(const QString &heading);
    void setContentText(const QString &content);

    CaseStudyText *heading_txt() const { return _heading; }
    CaseStudyText *content_txt() const { return _content; }
    qreal contentHeight() const { return _contentHeight; }
    qreal height() const { return boundingRect().height(); }

    QRectF boundingRect() const override;

private:
    void layout();

    CaseStudyText *_heading;
    CaseStudyText *_content;
    qreal _width;
    qreal _contentHeight = 4;
};
