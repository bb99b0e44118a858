#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsTextItem>

// A text of the case-study screen and its views: plain or HTML, in the bundled font,
// growing from its left edge. With a width it wraps and grows downwards; without one it
// grows to the right. It takes no pointer input or wheel, so presses fall through to
// whatever lies below (a scroller, a tappable container).
class CaseStudyText : public QGraphicsTextItem
{
    Q_OBJECT
public:
    enum class Format { Plain, Html };

    CaseStudyText(qreal pixelSize, int weight, QColor colour, Format format = Format::Plain,
                  QGraphicsItem *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return _text; }
    Format format() const { return _format; }

    // Wrapping width; 0 or less lets the text grow to the right on one line per break.
    void setWrapWidth(qreal width);
    qreal wrapWidth() const { return _wrapWidth; }

    // A plain text line longer than this is cut with an ellipsis (each line of a text
    // with line breaks on its own); 0 or less never cuts.
    void setElideWidth(qreal width);
    // Changes the type size, keeping the weight.
    void setPixelSize(qreal pixelSize);
    qreal pixelSize() const { return font().pixelSize(); }

    void setLineHeight(qreal percent);
    // Style sheet for HTML texts (lists, emphasis).
    void setStyleSheet(const QString &css);

    qreal measuredWidth() const;
    qreal measuredHeight() const;

private:
    void apply();

    Format _format;
    QString _text;
    qreal _wrapWidth = 0;
    qreal _elideWidth = 0;
    qreal _lineHeight = 0;
};
