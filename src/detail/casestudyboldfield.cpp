/*
 * Wraps one bold text item and reports bounds at least as wide as the given width, so that a flow
 * layout can give the heading a row to itself.
 */
#include "detail/casestudyboldfield.h"

#include "detail/casestudystyle.h"
#include "detail/casestudytext.h"

#include <QFont>

CaseStudyBoldField::CaseStudyBoldField(qreal width, QGraphicsItem *parent)
    : DisplayObject(parent), _width(width)
{
    _heading = new CaseStudyText(CaseStudyStyle::HEADING_PX, QFont::Bold, CaseStudyStyle::HEADING,
                                 CaseStudyText::Format::Plain, this);
    // Presses pass through to whatever lies behind.
    setAcceptedMouseButtons(Qt::NoButton);
}

void CaseStudyBoldField::init(const QString &text)
{
    // The bounds follow the measured text, so the scene must be told before it changes.
    prepareGeometryChange();
    _heading->setText(text);
}

QString CaseStudyBoldField::text() const
{
    return _heading->text();
}

QRectF CaseStudyBoldField::boundingRect() const
{
    return QRectF(0, 0, std::max(_width, _heading->measuredWidth()),
                  _heading->measuredHeight() + 4);
}
