/*
 * Stacks two HTML texts of the same wrap width and keeps the field's height in step with the lower
 * one. The setters replace text and then call layout(), which measures the content again, and
 * boundingRect() is worked out from that measurement.
 */
#include "detail/casestudyrelatedfield.h"

#include "detail/casestudystyle.h"
#include "detail/casestudytext.h"

#include <QFont>

CaseStudyRelatedField::CaseStudyRelatedField(qreal width, QGraphicsItem *parent)
    : DisplayObject(parent), _width(width)
{
    _heading = new CaseStudyText(CaseStudyStyle::HEADING_PX, QFont::Bold, CaseStudyStyle::HEADING,
                                 CaseStudyText::Format::Html, this);
    _heading->setWrapWidth(width);
    _heading->setStyleSheet(CaseStudyStyle::HTML_CSS);
    _content = new CaseStudyText(CaseStudyStyle::BODY_PX, QFont::Normal, CaseStudyStyle::INK,
                                 CaseStudyText::Format::Html, this);
    _content->setWrapWidth(width);
    _content->setStyleSheet(CaseStudyStyle::HTML_CSS);
    _content->setY(CONTENT_Y);
    setAcceptedMouseButtons(Qt::NoButton);
    layout();
}

void CaseStudyRelatedField::setContent(const QString &heading, const QString &content)
{
    _heading->setText(heading);
    _content->setText(content);
    layout();
}

void CaseStudyRelatedField::setHeading(const QString &heading)
{
    _heading->setText(heading);
    layout();
}

void CaseStudyRelatedField::setContentText(const QString &content)
{
    _content->setText(content);
    layout();
}

void CaseStudyRelatedField::layout()
{
    // boundingRect() depends on _contentHeight, so the scene must be told before the value
    // changes, or it would keep a stale area for this item.
    prepareGeometryChange();
    _contentHeight = _content->measuredHeight() + 4;
}

QRectF CaseStudyRelatedField::boundingRect() const
{
    // Measured from the fixed top of the content: a text 30 high counts as 34, so the field is 17
    // + 34 = 51 high.
    return QRectF(0, 0, _width, _content->y() + _contentHeight);
}
