/*
 * Fills, lays out and paints one reusable catalogue tile and opens its design on a tap. setData()
 * copies the row's fields, has layoutTexts() place the texts and asks the TilePicture for the
 * image, which is returned at once or handed to onPictureLoaded() later. paint() uses the strings
 * and rectangles that layoutTexts() left behind, so changed texts need a new layout before the
 * repaint. Events reach the TapHandler first, and its tapped signal runs open().
 */
#include "catalogue/playgroundresult.h"

#include "artwork/artwork.h"
#include "catalogue/ageicon.h"
#include "catalogue/logging.h"
#include "catalogue/tilepicture.h"
#include "catalogue/tiletextstyle.h"
#include "content/contentschema.h"
#include "content/htmlentities.h"
#include "content/playgrounddata.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "core/navmanager.h"
#include "platform/accessibleitem.h"
#include "platform/statemachine.h"
#include "toolkit/taphandler.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QPainter>
#include <QRegularExpression>

namespace {
// Text fields keep a 2-point gutter above and below their lines.
constexpr qreal kGutter = 2;
constexpr qreal kNamePx = 15;
constexpr qreal kLocationPx = 12;

using TextStyle = TileTextStyle;

const TextStyle &nameStyle()
{
    return TileTextStyle::get(kNamePx, QFont::Bold);
}

const TextStyle &locationStyle()
{
    return TileTextStyle::get(kLocationPx, QFont::Medium);
}

// Comes to 294 - (12 - 3) - 30 - 16 = 239, so a text starting at 12 ends by 251, 8 short of the
// icon at 259.
qreal textWidth()
{
    // Left margin, the icon and a gap before it on the right.
    return PlaygroundResult::PICTURE_WIDTH -
           (PlaygroundResult::TEXT_X - PlaygroundResult::PICTURE_X) - PlaygroundResult::ICON_SIZE -
           16;
}

// Decoded lines of a stored text, each elided to the width a tile has for it.
QStringList shownLines(const QString &stored, const TextStyle &style)
{
    // The two-character line end stands first, so it counts as one break and not as two with an
    // empty line between.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    const QString decoded =
        stored.contains(QLatin1Char('&')) ? HtmlEntities::decode(stored) : stored;
    QStringList shown;
    // An empty text still splits into one empty line, so a tile without a name keeps the height of
    // one name line.
    for (const QString &line : decoded.split(breaks))
        shown.append(style.metrics.elidedText(line, Qt::ElideRight, textWidth()));
    return shown;
}

qreal textHeight(const TextStyle &style, int lines)
{
    return std::max(1, lines) * style.metrics.lineSpacing() + 2 * kGutter;
}

// The part of a picture a tile shows: its top-left corner, unscaled.
const QRect kShownPart(0, 0, PlaygroundResult::PICTURE_WIDTH, PlaygroundResult::PICTURE_HEIGHT);

void drawText(QPainter *painter, const QRectF &rect, const QString &text, const TextStyle &style)
{
    painter->setFont(style.font);
    const QFontMetricsF &metrics = style.metrics;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Drawing text at a point sets its baseline there, hence the ascent on top of the gutter.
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
    // An item with this flag set is not painted, and paint() draws the whole tile apart from the
    // icon.
    setFlag(ItemHasNoContents, false);
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::PointingHandCursor);
    // Drawn once into a bitmap that is reused while the list moves.
    setCacheMode(DeviceCoordinateCache);
    _tilePicture = std::make_unique<TilePicture>(this);
    _tap = new TapHandler(this);
    connect(_tap, &TapHandler::tapped, this, &PlaygroundResult::open);
    // Read as the design's name and location; pressed as a tap, so a moving list's closed
    // gate holds it as it holds a finger.
    AccessibleItem *accessible = AccessibleItem::describe(this, QAccessible::Button);
    accessible->setName([this] { return accessibleName(); });
    accessible->setAvailable([this] { return takesTaps(); });

    _icon = new AgeIcon(this);
    _icon->setSize(QSizeF(ICON_SIZE, ICON_SIZE));
    _icon->setCacheMode(DeviceCoordinateCache);
    // Comes after the icon is made, because the layout positions it; it also gives an unfilled
    // tile valid rectangles.
    layoutTexts();
}

PlaygroundResult::~PlaygroundResult()
{
    // The load's callbacks capture this, so it is dropped while the members they write to still
    // exist.
    dropLoader();
}

// "Lyon" and "France" give "Lyon, France"; if either is empty, the other stands alone without a
// comma.
QString PlaygroundResult::locationLine(const QString &city, const QString &state)
{
    QString line = city;
    if (!city.isEmpty() && !state.isEmpty())
        line += QStringLiteral(", ");
    return line + state;
}

QString PlaygroundResult::accessibleName() const
{
    // Covers a tile not yet filled. recycle() keeps _id, so a pooled tile still answers with its
    // last row's name.
    if (_id.isEmpty())
        return {};
    const QString name = _name.contains(QLatin1Char('&')) ? HtmlEntities::decode(_name) : _name;
    const QString location = locationText();
    return location.isEmpty() ? name : name + QStringLiteral(", ") + location;
}

QString PlaygroundResult::locationText() const
{
    return locationLine(_location, _state);
}

void PlaygroundResult::setData(const QVariantMap &data, uint index)
{
    using namespace ContentSchema;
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

    layoutTexts();

    // Assigning the result also replaces the previous row's picture. When it is a null image,
    // paint() shows the bare frame until onPictureLoaded() stores one.
    _picture = _tilePicture->show(
        _imageURL, kShownPart, QSize(), [this](const QImage &picture) { onPictureLoaded(picture); },
        [this] { onPictureFailed(); });

    _icon->setIcon(_type, _ageIcons);
    _icon->setSize(QSizeF(ICON_SIZE, ICON_SIZE));
    // The cached bitmap is reused until update() marks it out of date.
    update();
}

void PlaygroundResult::layoutTexts()
{
    const QStringList nameLines = shownLines(_name, nameStyle());
    const QStringList locationLines = shownLines(locationText(), locationStyle());
    _nameShown = nameLines.join(QLatin1Char('\n'));
    // The location is one line.
    _locationShown = locationLines.join(QStringLiteral(" "));

    // Stacked from the bottom up. With line spacings of, say, 15 for the location and 18 for a
    // one-line name, the location is 19 high and starts at 170 - 5 - 19 = 146; the name is 22 high
    // and starts at 146 - 22 + 3 = 127, the 3 letting the gutters overlap.
    const qreal locationHeight = textHeight(locationStyle(), 1);
    const qreal locationTop = HEIGHT - 5 - locationHeight;
    const qreal nameHeight = textHeight(nameStyle(), int(nameLines.size()));
    const qreal nameTop = locationTop - nameHeight + 3;
    // The band begins 17 above the name: here it is 164 - 127 + 20 = 57 high, so its top is 3 +
    // 164 - 57 = 110. Each further name line makes it one line spacing taller.
    const qreal bandHeight = PICTURE_HEIGHT - nameTop + 20;

    _locationRect = QRectF(TEXT_X, locationTop, textWidth(), locationHeight);
    _nameRect = QRectF(TEXT_X, nameTop, textWidth(), nameHeight);
    // The band stands on the foot of the picture.
    _bandRect =
        QRectF(PICTURE_X, PICTURE_Y + PICTURE_HEIGHT - bandHeight, PICTURE_WIDTH, bandHeight);

    // In the same example the lines run from 129 to 163, their middle is 146 and the icon's top
    // lands on 131.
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
    painter->drawPixmap(
        QRectF(0, 0, WIDTH, HEIGHT),
        Artwork::pixmap(QStringLiteral("catalogue/tile_frame.svg"), QSize(WIDTH, HEIGHT)),
        QRectF());
    const QRectF pictureRect(PICTURE_X, PICTURE_Y, PICTURE_WIDTH, PICTURE_HEIGHT);
    if (!_picture.isNull()) {
        if (_picture.width() < PICTURE_WIDTH || _picture.height() < PICTURE_HEIGHT)
            painter->fillRect(pictureRect, Qt::black);
        painter->drawImage(pictureRect.topLeft(), _picture);
    }

    painter->save();
    // A name of many lines can push the band and its own first lines above the picture; the clip
    // cuts them off there.
    painter->setClipRect(pictureRect);
    const QSize band = _bandRect.size().toSize().expandedTo(QSize(1, 1));
    painter->drawPixmap(_bandRect, Artwork::pixmap(QStringLiteral("catalogue/tile_band.svg"), band),
                        QRectF());
    drawText(painter, _locationRect, _locationShown, locationStyle());
    drawText(painter, _nameRect, _nameShown, nameStyle());
    painter->restore();
}

QImage PlaygroundResult::bmd() const
{
    if (_picture.isNull())
        return {};
    // The copy measures 294 by 164 whatever the picture's size, and holds neither the frame nor
    // the band and texts.
    QImage bitmap(PICTURE_WIDTH, PICTURE_HEIGHT, QImage::Format_RGB32);
    bitmap.fill(Qt::black);
    QPainter painter(&bitmap);
    painter.drawImage(QPoint(0, 0), _picture);
    return bitmap;
}

void PlaygroundResult::onPictureLoaded(const QImage &image)
{
    // Only the part that shows is decoded; should more arrive, the rest is cut here.
    if (image.width() > PICTURE_WIDTH || image.height() > PICTURE_HEIGHT)
        _picture = image.copy(0, 0, std::min(image.width(), int(PICTURE_WIDTH)),
                              std::min(image.height(), int(PICTURE_HEIGHT)));
    else
        _picture = image;
    // Dropped before the signal goes out: a slot may refill the tile with setData(), and a drop
    // after that would end the new load.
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
    _tilePicture->drop();
}

bool PlaygroundResult::isLoading() const
{
    return _tilePicture->isLoading();
}

// The texts, the icon and _id stay as they are until setData() overwrites them.
void PlaygroundResult::recycle()
{
    dropLoader();
    _picture = QImage();
    // A press still under way must not turn into a tap on the row the tile is given next.
    if (_tap)
        _tap->cancel();
}

void PlaygroundResult::setTapGate(TapGate *gate)
{
    _tap->setGate(gate);
}

bool PlaygroundResult::takesTaps() const
{
    return isEnabled() && _tap->takesTaps();
}

void PlaygroundResult::open()
{
    // Whichever item holds the keyboard focus loses it before the screen changes.
    if (QGraphicsScene *s = scene())
        s->setFocusItem(nullptr);
    // This call and the id's storing come before changeState(), so whatever the new state builds
    // can already read current_playground_id.
    PlaygroundData::loadPlaygroundData(_id, _index);
    DataStore::set(QStringLiteral("current_playground_id"), _id);
    NavManager::STATE_MACHINE()->changeState(Constants::PANEL_CASE_STUDY);
}

bool PlaygroundResult::sceneEvent(QEvent *event)
{
    return _tap->handleEvent(event) || DisplayObject::sceneEvent(event);
}
