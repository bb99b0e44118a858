/*
 * Keeps the source string apart from the document and rebuilds the document from it in apply()
 * when the text, the cut width, the type size, the line height or the style sheet changes. A line
 * that was cut can therefore come back in full when it gets more room. The wrap width alone needs
 * no rebuild, as it is a property of the layout.
 */
#include "detail/casestudytext.h"

#include "artwork/artwork.h"
#include "content/htmlsanitizer.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

CaseStudyText::CaseStudyText(qreal pixelSize, int weight, QColor colour, Format format,
                             QGraphicsItem *parent)
    : QGraphicsTextItem(parent), _format(format)
{
    setFont(Artwork::font(pixelSize, weight));
    setDefaultTextColor(colour);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setFlag(ItemIsFocusable, false);
    // Without this, Qt's default margin would be part of both measures and shift the text from the
    // item's origin.
    document()->setDocumentMargin(0);
    document()->setUndoRedoEnabled(false);
}

void CaseStudyText::setText(const QString &text)
{
    _text = text;
    apply();
}

void CaseStudyText::setWrapWidth(qreal width)
{
    _wrapWidth = width;
    // -1 is Qt's value for no fixed width.
    setTextWidth(width > 0 ? width : -1);
}

void CaseStudyText::setElideWidth(qreal width)
{
    _elideWidth = width;
    apply();
}

void CaseStudyText::setPixelSize(qreal pixelSize)
{
    QFont f = font();
    if (f.pixelSize() == int(pixelSize))
        return;
    f.setPixelSize(int(pixelSize));
    setFont(f);
    apply();
}

void CaseStudyText::setLineHeight(qreal percent)
{
    _lineHeight = percent;
    apply();
}

void CaseStudyText::setStyleSheet(const QString &css)
{
    // Qt applies a default style sheet only to HTML set afterwards, so the text has to be set
    // again.
    document()->setDefaultStyleSheet(css);
    apply();
}

void CaseStudyText::apply()
{
    prepareGeometryChange();
    if (_format == Format::Html) {
        // Fields carry text from content: only safe, cheap markup reaches the layout.
        setHtml(HtmlSanitizer::sanitize(_text));
    } else if (_elideWidth > 0) {
        const QFontMetricsF metrics(font());
        QStringList lines = _text.split(QLatin1Char('\n'));
        for (QString &line : lines)
            line = metrics.elidedText(line, Qt::ElideRight, _elideWidth);
        setPlainText(lines.join(QLatin1Char('\n')));
    } else {
        setPlainText(_text);
    }
    // Setting the text has replaced every block, so the line height is merged into the new ones
    // each time.
    if (_lineHeight > 0) {
        QTextCursor cursor(document());
        cursor.select(QTextCursor::Document);
        QTextBlockFormat block;
        block.setLineHeight(_lineHeight, QTextBlockFormat::ProportionalHeight);
        cursor.mergeBlockFormat(block);
    }
}

qreal CaseStudyText::measuredWidth() const
{
    if (_text.isEmpty())
        return 0;
    return document()->idealWidth();
}

qreal CaseStudyText::measuredHeight() const
{
    // An empty document still has the height of one line; here it counts as 0.
    if (_text.isEmpty())
        return 0;
    return document()->size().height();
}
