/*
 * Styles a text item once and, at each showIn, wraps the text to a share of the area and centres
 * it.
 */
#include "media/missingpartnotice.h"

#include "artwork/artwork.h"

#include <QTextDocument>
#include <QTextOption>

namespace {
constexpr qreal FONT_SIZE = 18;
constexpr qreal WIDTH_SHARE = 0.8;
} // namespace

MissingPartNotice::MissingPartNotice(QGraphicsItem *parent) : QGraphicsTextItem(parent)
{
    setFont(Artwork::font(FONT_SIZE, QFont::Medium));
    setDefaultTextColor(Qt::white);
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    document()->setDefaultTextOption(option);
    document()->setDocumentMargin(0);
    setAcceptedMouseButtons(Qt::NoButton);
    setVisible(false);
}

void MissingPartNotice::showIn(const QRectF &area, const QString &text)
{
    setTextWidth(area.width() * WIDTH_SHARE);
    setPlainText(text);
    // Comes after width and text, which settle the height: an area 960 wide wraps at 768.
    setPos(area.center() - boundingRect().center());
    setVisible(true);
}

QString MissingPartNotice::shownText() const
{
    // isVisible() is also false while a parent is hidden.
    return isVisible() ? toPlainText() : QString();
}
