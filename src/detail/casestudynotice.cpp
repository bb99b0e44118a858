#include "detail/casestudynotice.h"

#include "core/constants.h"
#include "detail/casestudygeometry.h"
#include "detail/casestudytext.h"
#include "platform/tween.h"
#include "toolkit/filledrect.h"

#include <QFont>
#include <cmath>

namespace G = CaseStudyGeometry;

namespace {

constexpr qreal TEXT_PX = 16;
constexpr qreal PADDING_X = 22;
constexpr qreal PADDING_Y = 12;
constexpr qreal MAX_TEXT_WIDTH = 820;
const QColor BAND_COLOUR(0x0B, 0x14, 0x1D, 200);

const char *const CANNOT_OPEN =
    QT_TRANSLATE_NOOP("CaseStudyNotice", "This design could not be opened.");
//: The reason after "This design could not be opened."
const char *const NOT_IN_CATALOGUE =
    QT_TRANSLATE_NOOP("CaseStudyNotice", "It is not in the catalogue.");
//: The reason after "This design could not be opened."
const char *const NO_PICTURE =
    QT_TRANSLATE_NOOP("CaseStudyNotice", "Its main picture is missing from the catalogue.");
//: The reason after "This design could not be opened."
const char *const UNREADABLE =
    QT_TRANSLATE_NOOP("CaseStudyNotice", "The catalogue could not be read.");

} // namespace

QString CaseStudyNotice::lineFor(const QString &errorText)
{
    // The record names the cause of a failed load in its error text; only the causes a
    // reader of the catalogue can act on or understand get a reason.
    const char *reason = nullptr;
    if (errorText.contains(QLatin1String("no design")))
        reason = NOT_IN_CATALOGUE;
    else if (errorText.contains(QLatin1String("'Default' media")))
        reason = NO_PICTURE;
    else if (errorText.contains(QLatin1String("query")) &&
             errorText.contains(QLatin1String("failed")))
        reason = UNREADABLE;
    const QString line = tr(CANNOT_OPEN);
    return reason ? line + QLatin1Char(' ') + tr(reason) : line;
}

CaseStudyNotice::CaseStudyNotice(QGraphicsItem *parent)
    : DisplayObject(parent), _band(new FilledRect(QSizeF(0, 0), BAND_COLOUR, this)),
      _text(new CaseStudyText(TEXT_PX, QFont::DemiBold, Qt::white, CaseStudyText::Format::Plain,
                              this))
{
    setObjectName(QStringLiteral("notice_mc"));
    setAcceptedMouseButtons(Qt::NoButton);
    _band->setAcceptedMouseButtons(Qt::NoButton);
    _band->setCornerRadius(8);
    _text->setElideWidth(MAX_TEXT_WIDTH);
    _text->setPos(PADDING_X, PADDING_Y);
    setOpacity(0);
    setVisible(false);
}

void CaseStudyNotice::showFailure(const QString &errorText)
{
    _text->setText(lineFor(errorText));
    const QSizeF size(_text->measuredWidth() + 2 * PADDING_X,
                      _text->measuredHeight() + 2 * PADDING_Y);
    prepareGeometryChange();
    _band->setSize(size);
    // Centred in the content region right of the sidebar.
    setPos(std::floor(G::SIDEBAR + (Constants::SCREEN_WIDTH - size.width()) / 2),
           std::floor((G::CONTENT_REGION_HEIGHT - size.height()) / 2));
    _shown = true;
    Tween::fadeIn(this, FADE_IN_MS);
}

void CaseStudyNotice::dismiss()
{
    if (!_shown)
        return;
    _shown = false;
    Tween::fadeOut(this, FADE_OUT_MS);
}

QString CaseStudyNotice::text() const
{
    return _text->text();
}

QRectF CaseStudyNotice::boundingRect() const
{
    return QRectF(QPointF(0, 0), _band->size());
}
