#include "catalogue/playgroundresult.h"

#include "artwork/artwork.h"
#include "catalogue/ageicon.h"
#include "catalogue/logging.h"
#include "content/contentschema.h"
#include "content/htmlentities.h"
#include "content/playgrounddata.h"
#include "platform/imageloader.h"
#include "platform/statemachine.h"
#include "shell/constants.h"
#include "shell/datastore.h"
#include "shell/navmanager.h"
#include "update/localimageresolver.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QRegularExpression>

namespace {
// Text fields keep a 2-point gutter above and below their lines.
constexpr qreal kGutter = 2;
constexpr qreal kNamePx = 15;
constexpr qreal kLocationPx = 12;

QFont nameFont()
{
    return Artwork::font(kNamePx, QFont::Bold);
}

QFont locationFont()
{
    return Artwork::font(kLocationPx, QFont::Medium);
}

qreal textWidth()
{
    // Left margin, the icon and a gap before it on the right.
    return PlaygroundResult::PICTURE_WIDTH - (PlaygroundResult::TEXT_X - PlaygroundResult::PICTURE_X) -
           PlaygroundResult::ICON_SIZE - 16;
}

// Decoded lines of a stored text, each elided to the width a tile has for it.
QStringList shownLines(const QString &stored, const QFont &font)
{
    const QFontMetricsF metrics(font);
    const QStringList lines =
        HtmlEntities::decode(stored).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    QStringList shown;
    for (const QString &line : lines)
        shown.append(metrics.elidedText(line, Qt::ElideRight, textWidth()));
    return shown;
}

qreal textHeight(const QFont &font, int lines)
{
    const QFontMetricsF metrics(font);
    return std::max(1, lines) * metrics.lineSpacing() + 2 * kGutter;
}

void drawText(QPainter *painter, const QRectF &rect, const QString &text, const QFont &font)
{
    painter->setFont(font);
    const QFontMetricsF metrics(font);
    const QStringList lines = text.split(QLatin1Char('\n'));
    qreal y = rect.top() + kGutter + metrics.ascent();
    for (const QString &line : lines) {
        // A soft shadow keeps white text legible on a light picture.
        painter->setPen(QColor(8, 20, 33, 150));
        painter->drawText(QPointF(rect.left() + 0.5, y + 1), line);
        painter->setPen(Qt::white);
        painter->drawText(QPointF(rect.left(), y), line);
        y += metrics.lineSpacing();
    }
}
} // namespace

PlaygroundResult::PlaygroundResult(QGraphicsItem *parent) : DisplayObject(parent)
{
    setFlag(ItemHasNoContents, false);
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::PointingHandCursor);
    // Drawn once into a bitmap that is reused while the list moves.
    setCacheMode(DeviceCoordinateCache);

    _icon = new AgeIcon(this);
    _icon->setSize(QSizeF(ICON_SIZE, ICON_SIZE));
    _icon->setCacheMode(DeviceCoordinateCache);
    layoutTexts();
}

PlaygroundResult::~PlaygroundResult()
{
    dropLoader();
}

QString PlaygroundResult::locationLine(const QString &city, const QString &state)
{
    QString line = city;
    if (!city.isEmpty() && !state.isEmpty())
        line += QStringLiteral(", ");
    return line + state;
}

QString PlaygroundResult::locationText() const
{
    return locationLine(_location, _state);
}

void PlaygroundResult::setData(const QVariantMap &data, uint index)
{
    using namespace ContentSchema;
    _data = data;
    _index = index;
    _id = data.value(Column::DESIGN_ID).toString();
    _name = data.value(Column::DESIGN_TITLE).toString();
    _location = data.value(Column::LOCATION_CITY).toString();
    _state = data.value(Column::LOCATION_STATE).toString();
    if (_state.isEmpty())
        _state = data.value(Column::LOCATION_COUNTRY).toString();
    _type = data.value(Column::DESIGN_TYPE).toString().toLower();
    _ageIcons = data.value(Column::AGE_RANGE).toString();
    _imageURL = data.value(Column::THUMBNAIL_URL).toString();
    _fullImageURL = data.value(Column::URL).toString();

    layoutTexts();

    dropLoader();
    if (!_imageURL.isEmpty()) {
        _loader = new ImageLoader(this);
        connect(_loader, &ImageLoader::loaded, this, &PlaygroundResult::onPictureLoaded);
        connect(_loader, &ImageLoader::failed, this, &PlaygroundResult::onPictureFailed);
        _loader->load(LocalImageResolver::resolve(_imageURL));
    }

    _icon->setIcon(_type, _ageIcons);
    _icon->setSize(QSizeF(ICON_SIZE, ICON_SIZE));
    update();
}

void PlaygroundResult::layoutTexts()
{
    const QStringList nameLines = shownLines(_name, nameFont());
    const QStringList locationLines = shownLines(locationText(), locationFont());
    _nameShown = nameLines.join(QLatin1Char('\n'));
    // The location is one line.
    _locationShown = locationLines.join(QStringLiteral(" "));

    const qreal locationHeight = textHeight(locationFont(), 1);
    const qreal locationTop = HEIGHT - 5 - locationHeight;
    const qreal nameHeight = textHeight(nameFont(), int(nameLines.size()));
    const qreal nameTop = locationTop - nameHeight + 3;
    const qreal bandHeight = PICTURE_HEIGHT - nameTop + 20;

    _locationRect = QRectF(TEXT_X, locationTop, textWidth(), locationHeight);
    _nameRect = QRectF(TEXT_X, nameTop, textWidth(), nameHeight);
    // The band stands on the foot of the picture.
    _bandRect = QRectF(PICTURE_X, PICTURE_Y + PICTURE_HEIGHT - bandHeight, PICTURE_WIDTH, bandHeight);

    const qreal textsMiddle = (_nameRect.top() + kGutter + _locationRect.bottom() - kGutter) / 2;
    _icon->setPos(PICTURE_X + PICTURE_WIDTH - 8 - ICON_SIZE,
                  std::round(textsMiddle - ICON_SIZE / 2.0));
}

QRectF PlaygroundResult::boundingRect() const
{
    return QRectF(0, 0, WIDTH, HEIGHT);
}

void PlaygroundResult::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->drawPixmap(QRectF(0, 0, WIDTH, HEIGHT),
                        Artwork::pixmap(QStringLiteral("catalogue/tile_frame.svg"), QSize(WIDTH, HEIGHT)),
                        QRectF());
    const QRectF pictureRect(PICTURE_X, PICTURE_Y, PICTURE_WIDTH, PICTURE_HEIGHT);
    if (!_bmd.isNull())
        painter->drawImage(pictureRect.topLeft(), _bmd);

    painter->save();
    painter->setClipRect(pictureRect);
    const QSize band = _bandRect.size().toSize().expandedTo(QSize(1, 1));
    painter->drawPixmap(_bandRect, Artwork::pixmap(QStringLiteral("catalogue/tile_band.svg"), band),
                        QRectF());
    drawText(painter, _locationRect, _locationShown, locationFont());
    drawText(painter, _nameRect, _nameShown, nameFont());
    painter->restore();
}

void PlaygroundResult::onPictureLoaded(const QImage &image)
{
    _bmd = QImage(PICTURE_WIDTH, PICTURE_HEIGHT, QImage::Format_RGB32);
    _bmd.fill(Qt::black);
    {
        QPainter painter(&_bmd);
        painter.drawImage(QPoint(0, 0), image);
    }
    dropLoader();
    update();
    emit complete();
}

void PlaygroundResult::onPictureFailed()
{
    qCDebug(lcCatalogue) << "tile picture failed:" << _imageURL;
    dropLoader();
    emit ioError();
}

void PlaygroundResult::dropLoader()
{
    if (!_loader)
        return;
    ImageLoader *loader = _loader;
    _loader = nullptr;
    loader->disconnect(this);
    loader->cancel();
    // The loader may be the sender of the signal being handled.
    loader->deleteLater();
}

void PlaygroundResult::open()
{
    if (QGraphicsScene *s = scene())
        s->setFocusItem(nullptr);
    PlaygroundData::loadPlaygroundData(_id, _index);
    DataStore::set(QStringLiteral("current_playground_id"), _id);
    NavManager::STATE_MACHINE()->changeState(Constants::PANEL_CASE_STUDY);
}

void PlaygroundResult::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    _pressed = true;
}

void PlaygroundResult::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    const bool tapped = _pressed && boundingRect().contains(event->pos());
    _pressed = false;
    if (tapped && isEnabled() && scene())
        open();
}
