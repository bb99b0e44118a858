/*
 * Shows a full-screen grey panel with one centred notice, all of it set up in the constructor.
 */
#include "catalogue/scanmissingpanel.h"

#include "core/constants.h"
#include "media/missingpartnotice.h"
#include "toolkit/filledrect.h"

namespace {
// QColor ignores the alpha of a QRgb, so the missing alpha byte still gives an opaque grey.
constexpr QRgb BACKGROUND = 0x333333; // the scan screen's
} // namespace

ScanMissingPanel::ScanMissingPanel(QGraphicsItem *parent)
    : DisplayObject(parent), _notice(new MissingPartNotice(this))
{
    auto *background = new FilledRect(
        QSizeF(Constants::SCREEN_WIDTH_FULL, Constants::DESIGN_HEIGHT), QColor(BACKGROUND), this);
    // The notice is created first, in the initializer list; without these values the background,
    // added later, would cover it.
    background->setZValue(0);
    _notice->setZValue(1);
    // Centred in the screen right of the side bar.
    _notice->showIn(QRectF(Constants::SIDEBAR_WIDTH, 0,
                           Constants::SCREEN_WIDTH_FULL - Constants::SIDEBAR_WIDTH,
                           Constants::DESIGN_HEIGHT),
                    tr(MISSING_TEXT.toUtf8().constData()));
}

QString ScanMissingPanel::text() const
{
    return _notice->shownText();
}

QRectF ScanMissingPanel::boundingRect() const
{
    return QRectF(0, 0, Constants::SCREEN_WIDTH_FULL, Constants::DESIGN_HEIGHT);
}
