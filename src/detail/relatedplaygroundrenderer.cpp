/*
 * Lays out a related design's tile: picture on top, then the number and price fields where the
 * record has them. setData() fills the fields, has layoutFields() stack them and work out the
 * height, and only then starts the picture, which onLoaded() scales and fades in. The height
 * depends on _hasTitle and _price, not on what is visible, so the pricing switch can show or hide
 * the price without moving anything.
 */
#include "detail/relatedplaygroundrenderer.h"

#include "artwork/artwork.h"
#include "content/contentschema.h"
#include "detail/casestudydetailspanel.h"
#include "detail/casestudyrelatedfield.h"
#include "detail/casestudytext.h"
#include "detail/logging.h"
#include "platform/accessibleitem.h"
#include "platform/imageloader.h"
#include "platform/tween.h"
#include "toolkit/picturebutton.h"
#include "update/localimageresolver.h"

#include <QPainter>
#include <QPixmap>
#include <cmath>

namespace {
constexpr qreal FIELD_X = 12;
// 3 + 164 + 10 = 177: the picture's top edge, its height and a gap.
constexpr qreal FIELDS_TOP = 3 + RelatedPlaygroundRenderer::PICTURE_HEIGHT + 10;
constexpr qreal BOTTOM_MARGIN = 12;
} // namespace

RelatedPlaygroundRenderer::RelatedPlaygroundRenderer(QGraphicsItem *parent)
    : TapButton(parent), _designInfo(new CaseStudyRelatedField(WIDTH - 2 * FIELD_X, this)),
      _priceInfo(new CaseStudyRelatedField(WIDTH - 2 * FIELD_X, this)),
      _picture(new PictureButton(this))
{
    setAcceptedMouseButtons(Qt::LeftButton);
    _designInfo->setObjectName(QStringLiteral("design_info_mc"));
    _priceInfo->setObjectName(QStringLiteral("price_info_mc"));
    _picture->setPos(3, 3);
    _picture->setVisible(false);
    // Gives the tile a height before any record is set: with neither field, 177 + 12 = 189.
    layoutFields();
}

RelatedPlaygroundRenderer::~RelatedPlaygroundRenderer() = default;

// Reads "$ 1,250.60" by dropping the "$", the space and the comma, then rounds 1250.60 to 1251.
// The whole remaining text must be a number: "from 900" has a digit but still gives no price.
std::optional<qint64> RelatedPlaygroundRenderer::priceValue(const QString &text)
{
    if (!ContentSchema::hasDigit(text))
        return std::nullopt;
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1Char('$')))
        digits = digits.mid(1).trimmed();
    // Commas go wherever they stand, without a check of the grouping: "1,2,3" reads as 123.
    digits.remove(QLatin1Char(','));
    bool ok = false;
    const double value = digits.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return qRound64(value);
}

void RelatedPlaygroundRenderer::setData(const QVariantMap &record, bool pricingShown)
{
    _designUrl = record.value(QStringLiteral("design_url")).toString();

    const QString title = record.value(QStringLiteral("title")).toString();
    if (!title.isEmpty()) {
        // Escaping comes before the line breaks are put in; the other way round the "<br>" would
        // itself be escaped and shown as text. "A&B", a line break and "C" become "A&amp;B<br>C".
        QString lines = title.toHtmlEscaped();
        lines.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        _designInfo->setContent(tr("Design No."), lines);
    }
    _hasTitle = !title.isEmpty();
    AccessibleItem::of(this)->setName(_hasTitle ? tr("Design No.") + QLatin1Char(' ') + title
                                                : QString());
    // Without a title the field keeps its former text but is hidden, and layoutFields() gives it
    // no room.
    _designInfo->setVisible(_hasTitle);

    _price = priceValue(record.value(QStringLiteral("price_approx")).toString());
    if (_price)
        _priceInfo->setContent(tr("Approx. Price"), CaseStudyDetailsPanel::formatPrice(*_price));
    // Must follow both setContent() calls and the setting of _hasTitle and _price, since the
    // layout reads the fields' heights and these two values.
    layoutFields();
    setPricingShown(pricingShown);

    // The old loader and picture go before the early return below, so a record without a thumbnail
    // does not keep the picture of the one before.
    ImageLoader::discard(_loader, this);
    _picture->clear();
    _picture->setVisible(false);
    const QString thumbnail = record.value(QStringLiteral("thumbnail_url")).toString();
    if (thumbnail.isEmpty())
        return;
    _loader = new ImageLoader(this);
    connect(_loader, &ImageLoader::loaded, this, &RelatedPlaygroundRenderer::onLoaded);
    // A failure is only logged: the tile has no failed() signal, and the grey area stays.
    connect(_loader, &ImageLoader::failed, this, [this](const QString &error) {
        qCDebug(lcDetail) << "related picture not loaded:" << error;
        ImageLoader::discard(_loader, this);
    });
    const qreal dpr = Artwork::displayRatio();
    _loader->load(LocalImageResolver::resolve(thumbnail),
                  QSize(int(std::ceil(PICTURE_WIDTH * dpr)), int(std::ceil(PICTURE_HEIGHT * dpr))));
}

void RelatedPlaygroundRenderer::setPricingShown(bool shown)
{
    // Only the visibility changes here; the room for a hidden price stays in the height.
    _priceInfo->setVisible(_price.has_value() && shown);
}

bool RelatedPlaygroundRenderer::isPriceShown() const
{
    // A graphics item also counts as invisible while its parent is hidden, so this is false on a
    // hidden tile even with pricing on. hasPrice() does not depend on that.
    return _priceInfo->isVisible();
}

void RelatedPlaygroundRenderer::layoutFields()
{
    // Announced before _height changes, as boundingRect() returns it.
    prepareGeometryChange();
    _designInfo->setPos(FIELD_X, FIELDS_TOP);
    qreal bottom = FIELDS_TOP;
    if (_hasTitle)
        bottom = _designInfo->y() + _designInfo->height();
    if (_price) {
        // The gap of 10 is added only below a title. With a title field 40 high and a price field
        // 30 high, the price sits at 177 + 40 + 10 = 227, ends at 257, and the tile is 269 high;
        // without a title the price moves up to 177.
        _priceInfo->setPos(FIELD_X, bottom + (bottom > FIELDS_TOP ? 10 : 0));
        bottom = _priceInfo->y() + _priceInfo->height();
    }
    _height = bottom + BOTTOM_MARGIN;
}

void RelatedPlaygroundRenderer::onLoaded(const QImage &image)
{
    ImageLoader::discard(_loader, this);
    if (image.isNull())
        return;
    // Stretches the image to fill the picture area exactly, whatever its proportions. At a display
    // ratio of 2 it becomes 588 by 328 pixels, which the pixel ratio set below shows as 294 by
    // 164.
    QPixmap pixmap =
        QPixmap::fromImage(image.scaled(int(std::ceil(PICTURE_WIDTH * Artwork::displayRatio())),
                                        int(std::ceil(PICTURE_HEIGHT * Artwork::displayRatio())),
                                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(Artwork::displayRatio());
    _picture->setPixmap(pixmap);
    // Transparent before the fade begins, so the picture does not appear at once. complete() is
    // emitted as the fade is started, not at its end.
    _picture->setOpacity(0);
    Tween::fadeIn(_picture, FADE_MS);
    emit complete();
}

QRectF RelatedPlaygroundRenderer::boundingRect() const
{
    return QRectF(0, 0, WIDTH, _height);
}

void RelatedPlaygroundRenderer::paint(QPainter *painter, const QStyleOptionGraphicsItem *,
                                      QWidget *)
{
    // background_mc: a white card with the picture's place in grey until it arrives.
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QColor(15, 34, 54, 46), 1));
    painter->setBrush(QColor(255, 255, 255, 235));
    painter->drawRoundedRect(boundingRect().adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0xD5, 0xDE, 0xE6));
    painter->drawRoundedRect(QRectF(3, 3, PICTURE_WIDTH, PICTURE_HEIGHT), 2, 2);
}
