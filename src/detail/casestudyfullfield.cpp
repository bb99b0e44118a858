/*
 * Wraps one text object whose measured height decides the height of the field, while the width
 * stays as given at construction.
 */
#include "detail/casestudyfullfield.h"

#include "detail/casestudystyle.h"
#include "detail/casestudytext.h"

#include <QFont>

CaseStudyFullField::CaseStudyFullField(qreal width, QGraphicsItem *parent)
    : DisplayObject(parent), _width(width)
{
    _content = new CaseStudyText(CaseStudyStyle::BODY_PX, QFont::Normal, CaseStudyStyle::INK,
                                 CaseStudyText::Format::Plain, this);
    _content->setWrapWidth(width);
    _content->setLineHeight(145);
    setAcceptedMouseButtons(Qt::NoButton);
}

QString CaseStudyFullField::content() const
{
    return _content->text();
}

void CaseStudyFullField::setContent(const QString &text)
{
    // Has to come before the new text is set, since boundingRect() changes with the text's height.
    prepareGeometryChange();
    _content->setText(text);
}

QRectF CaseStudyFullField::boundingRect() const
{
    return QRectF(0, 0, _width, _content->measuredHeight());
}
