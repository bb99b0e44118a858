#include "catalogue/scanmissingpanel.h"

#include "artwork/artwork.h"
#include "core/constants.h"
#include "toolkit/filledrect.h"

#include <QGraphicsTextItem>
#include <QTextDocument>
#include <QTextOption>

namespace {
constexpr QRgb BACKGROUND = 0x333333; // the scan screen's
constexpr qreal FONT_SIZE = 18;
constexpr qreal MARGIN = 80;
} // namespace

ScanMissingPanel::ScanMissingPanel(QGraphicsItem *parent)
    : DisplayObject(parent), _text(new QGraphicsTextItem(this))
{
    auto *background = new FilledRect(
        QSizeF(Constants::SCREEN_WIDTH_FULL, Constants::DESIGN_HEIGHT), QColor(BACKGROUND), this);
    background->setZValue(0);

    const qreal left = Constants::SIDEBAR_WIDTH + MARGIN;
    _text->setFont(Artwork::font(FONT_SIZE, QFont::Medium));
    _text->setDefaultTextColor(Qt::white);
    _text->setTextWidth(Constants::SCREEN_WIDTH_FULL - left - MARGIN);
    QTextOption option = _text->document()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    _text->document()->setDefaultTextOption(option);
    _text->document()->setDocumentMargin(0);
    _text->setAcceptedMouseButtons(Qt::NoButton);
    _text->setPlainText(tr(MISSING_TEXT.toUtf8().constData()));
    _text->setPos(left, (Constants::DESIGN_HEIGHT - _text->boundingRect().height()) / 2);
    _text->setZValue(1);
}

QString ScanMissingPanel::text() const
{
    return _text->toPlainText();
}

QRectF ScanMissingPanel::boundingRect() const
{
    return QRectF(0, 0, Constants::SCREEN_WIDTH_FULL, Constants::DESIGN_HEIGHT);
}
