#pragma once

#include "platform/displayobject.h"

class CaseStudyText;

// A field of one plain text that wraps at the field's width and grows downwards: the
// story of the details view.
class CaseStudyFullField : public DisplayObject
{
    Q_OBJECT
public:
    explicit CaseStudyFullField(qreal width, QGraphicsItem *parent = nullptr);

    QString content() const;
    void setContent(const QString &text);

    CaseStudyText *content_txt() const { return _content; }

    QRectF boundingRect() const override;

private:
    CaseStudyText *_content;
    qreal _width;
};
