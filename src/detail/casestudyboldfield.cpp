#include "detail/casestudyboldfield.h"

#include "detail/casestudystyle.h"
#include "detail/casestudytext.h"

#include <QFont>

CaseStudyBoldField::CaseStudyBoldField(QGraphicsItem *parent) : DisplayObject(parent)
{
    _heading = new CaseStudyText(CaseStudyStyle::HEADING_PX, QFont::Bold, CaseStudyStyle::HEADING,
                                 CaseStudyText::Format::Plain, this);
    setAcceptedMouseButtons(Qt::NoButton);
}

void CaseStudyBoldField::init(const QString &text)
{
    prepareGeometryChange();
    _heading->setText(text);
}

QString CaseStudyBoldField::text() const
{
    return _heading->text();
}

QRectF CaseStudyBoldField::boundingRect() const
{
    return QRectF(0, 0, _heading->measuredWidth(), _heading->measuredHeight());
}
