/*
 * Stacks a heading and a content text of equal width and keeps their positions and the bounding
 * rectangle in step. Each setter changes the text first and then calls layout(), which measures
 * the result.
 */
#include "detail/casestudynarrowfield.h"

#include "detail/casestudystyle.h"
#include "detail/casestudytext.h"

#include <QFont>

CaseStudyNarrowField::CaseStudyNarrowField(qreal width, QGraphicsItem *parent)
    : DisplayObject(parent), _width(width)
{
    using CaseStudyStyle::HTML_CSS;
    _heading = new CaseStudyText(CaseStudyStyle::HEADING_PX, QFont::Bold, CaseStudyStyle::HEADING,
                                 CaseStudyText::Format::Html, this);
    _heading->setWrapWidth(width);
    _heading->setStyleSheet(HTML_CSS);
    _content = new CaseStudyText(CaseStudyStyle::BODY_PX, QFont::Normal, CaseStudyStyle::INK,
                                 CaseStudyText::Format::Html, this);
    _content->setWrapWidth(width);
    _content->setStyleSheet(HTML_CSS);
    // The field itself takes no mouse presses, so they can reach what lies beneath it.
    setAcceptedMouseButtons(Qt::NoButton);
    layout();
}

void CaseStudyNarrowField::setContent(const QString &heading, const QString &content)
{
    _heading->setText(heading);
    _content->setText(content);
    layout();
}

void CaseStudyNarrowField::setHeading(const QString &heading)
{
    _heading->setText(heading);
    layout();
}

void CaseStudyNarrowField::setContentText(const QString &content)
{
    _content->setText(content);
    layout();
}

void CaseStudyNarrowField::layout()
{
    // Has to come before the height and position change, because boundingRect() is computed from
    // both and the scene must note the old area first.
    prepareGeometryChange();
    _contentHeight = _content->measuredHeight() + 4;
    _content->setY(_heading->y() + _heading->measuredHeight());
}

QRectF CaseStudyNarrowField::boundingRect() const
{
    // With a heading 20 high at y 0 and a content text 50 high, the content starts at 20, counts
    // 54, and the field is 74 high.
    return QRectF(0, 0, _width, _content->y() + _contentHeight);
}
