/*
 * Shows one video row as a tile and can be filled again for another row. setData() copies the
 * row's fields, lays out the texts and asks TilePicture for the thumbnail, which arrives either as
 * the return value or later through a callback; both ways end in drawThumbnail(), which renders it
 * into _bmd. paint() only puts the prepared bitmap and lines on the screen, so a change to the
 * texts or the picture needs its preparing step first and then update(). The two buttons act on
 * the fields of the latest setData().
 */
#include "catalogue/videosresult.h"

#include "artwork/artwork.h"
#include "catalogue/learnmorebutton.h"
#include "catalogue/logging.h"
#include "catalogue/tilepicture.h"
#include "catalogue/tiletextstyle.h"
#include "catalogue/videoplaybutton.h"
#include "content/contentschema.h"
#include "content/htmlentities.h"
#include "content/playgrounddata.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "core/navmanager.h"
#include "media/gallerypanel.h"
#include "platform/accessibleitem.h"
#include "platform/statemachine.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QPainter>
#include <QRegularExpression>
#include <cmath>

namespace {
constexpr qreal NAME_PX = 14;
constexpr qreal LOCATION_PX = 12;
constexpr int NAME_LINES = 2;
constexpr qreal LOCATION_GAP = 5;
// 3 + 294 - 6 = 291, which leaves 291 - 162 = 129 for a line of text.
constexpr qreal TEXT_RIGHT = VideosResult::PICTURE_X + VideosResult::PICTURE_WIDTH - 6;
// The thumbnail is decoded no larger than this (its longer side), whatever its file
// holds: the tile shows at most 294 by 154 of it.
constexpr int DECODE_SIDE = 2 * VideosResult::PICTURE_WIDTH;

using TextStyle = TileTextStyle;

const TextStyle &nameStyle()
{
    return TileTextStyle::get(NAME_PX, QFont::Bold);
}

const TextStyle &locationStyle()
{
    return TileTextStyle::get(LOCATION_PX, QFont::Medium);
}

qreal textWidth()
{
    return TEXT_RIGHT - VideosResult::TEXT_X;
}

QString decoded(const QString &stored)
{
    // A break takes the white space around it along, so "Oak \r\n  Park" becomes "Oak Park". No
    // line feed may remain: layoutTexts() joins the wrapped lines with one and drawLines() splits
    // there.
    static const QRegularExpression breaks(QStringLiteral("\\s*(\r\n|\r|\n)\\s*"));
    // Entities are decoded first, so a break written as an entity becomes a space too.
    QString text = stored.contains(QLatin1Char('&')) ? HtmlEntities::decode(stored) : stored;
    return text.replace(breaks, QStringLiteral(" ")).trimmed();
}

// The words in lines of the width, at most maxLines; the last one cut with an ellipsis.
QStringList wrapped(const QString &text, const TextStyle &style, int maxLines)
{
    QStringList lines;
    QString line;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString candidate = line.isEmpty() ? words[i] : line + QLatin1Char(' ') + words[i];
        // An empty line takes a word of any width, so a word wider than the line cannot stall the
        // loop; the eliding below cuts it.
        if (line.isEmpty() || style.metrics.horizontalAdvance(candidate) <= textWidth()) {
            line = candidate;
            continue;
        }
        // The last permitted line takes all the remaining words, so that eliding has something to
        // cut and the ellipsis appears. With two lines and words A B C D, where "A B" fits but
        // neither "A B C" nor "C D" does, the result is "A B" and a shortened "C D".
        if (lines.size() == maxLines - 1) {
            line = candidate + QLatin1Char(' ') + words.mid(i + 1).join(QLatin1Char(' '));
            break;
        }
        lines.append(line);
        line = words[i];
    }
    // An empty text still gives one empty line, so the location keeps its place under a tile
    // without a name.
    if (!line.isEmpty() || lines.isEmpty())
        lines.append(line);
    for (QString &l : lines)
        l = style.metrics.elidedText(l.trimmed(), Qt::ElideRight, textWidth());
    return lines;
}

// Draws each line twice, first as a faint shadow half a unit right and one down, then in its
// colour on top. The rectangle gives only the left edge and the top; nothing is clipped to it, so
// the lines must already be cut to width.
void drawLines(QPainter *painter, const QRectF &rect, const QString &text, const TextStyle &style,
               const QColor &colour)
{
    painter->setFont(style.font);
    // drawText() at a point takes the baseline, which lies one ascent below the top of the line.
    qreal y = rect.top() + style.metrics.ascent();
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        painter->setPen(QColor(0, 0, 0, 90));
        painter->drawText(QPointF(rect.left() + 0.5, y + 1), line);
        painter->setPen(colour);
        painter->drawText(QPointF(rect.left(), y), line);
        y += style.metrics.lineSpacing();
    }
}
} // namespace

VideosResult::VideosResult(QGraphicsItem *parent) : DisplayObject(parent)
{
    // With this flag set the scene would not call paint().
    setFlag(ItemHasNoContents, false);
    // The tile's own drawing is one bitmap reused while the list moves; its buttons take
    // the taps.
    setCacheMode(DeviceCoordinateCache);

    _play_btn = new VideoPlayButton(this);
    // Centred on the 154-point square at the left, not on the whole picture: a button 54 wide goes
    // to 3 + (154 - 54) / 2 = 53.
    _play_btn->setPos(PICTURE_X + (PICTURE_HEIGHT - _play_btn->width()) / 2,
                      PICTURE_Y + (PICTURE_HEIGHT - _play_btn->height()) / 2);
    _play_btn->setZValue(2);
    connect(_play_btn, &VideoPlayButton::clicked, this, &VideosResult::play);

    _learn_more_btn = new LearnMoreButton(tr("Learn more"), this);
    _learn_more_btn->setPos(TEXT_X, PICTURE_Y + PICTURE_HEIGHT - 10 - LearnMoreButton::HEIGHT);
    _learn_more_btn->setZValue(2);
    connect(_learn_more_btn, &LearnMoreButton::clicked, this, &VideosResult::learnMore);
    // Every tile has the same two buttons: the design they belong to tells them apart.
    const auto designName = [this] {
        // Reads _name when it is called, so it gives the name of the row the tile holds at that
        // time.
        return _name.contains(QLatin1Char('&')) ? HtmlEntities::decode(_name) : _name;
    };
    AccessibleItem::of(_play_btn)->setDescription(designName);
    AccessibleItem::of(_learn_more_btn)->setDescription(designName);

    connect(this, &DisplayObject::addedToStage, this, &VideosResult::onAddedToStage);
    _thumbnail = std::make_unique<TilePicture>(this);
    layoutTexts();
}

// Defined here because deleting the unique_ptr's TilePicture needs the complete type, which the
// header only declares.
VideosResult::~VideosResult() = default;

QString VideosResult::locationText() const
{
    QString line = _location;
    // The comma appears only between two parts; a city or a state alone stands without it.
    if (!_location.isEmpty() && !_state.isEmpty())
        line += QStringLiteral(", ");
    return line + _state;
}

void VideosResult::setData(const QVariantMap &data, uint index)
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
    _fullImageURL = data.value(Column::URL).toString();

    layoutTexts();
    // Cleared before show(), whose result may fill it again at once. While a new thumbnail loads,
    // the tile shows the plain fill and not the previous row's picture.
    _bmd = QImage();
    update();

    // In device pixels, rounded up: 588 at a display ratio of 1.5 gives 882.
    const int side = int(std::ceil(DECODE_SIDE * Artwork::displayRatio()));
    const QImage kept = _thumbnail->show(
        _imageURL, QRect(), QSize(side, side),
        [this](const QImage &picture) {
            drawThumbnail(picture);
            emit complete();
        },
        [this] { onThumbnailFailed(); });
    if (!kept.isNull())
        drawThumbnail(kept);
}

bool VideosResult::isLoading() const
{
    return _thumbnail->isLoading();
}

void VideosResult::recycle()
{
    // The texts and the id stay until the next setData(); only the picture and its load are given
    // up.
    _thumbnail->drop();
    _bmd = QImage();
}

void VideosResult::setTapGate(TapGate *gate)
{
    _play_btn->setTapGate(gate);
    _learn_more_btn->setTapGate(gate);
}

void VideosResult::layoutTexts()
{
    const QStringList nameLines = wrapped(decoded(_name), nameStyle(), NAME_LINES);
    _nameShown = nameLines.join(QLatin1Char('\n'));
    _locationShown =
        locationStyle().metrics.elidedText(decoded(locationText()), Qt::ElideRight, textWidth());
    // The height follows the lines really used, so the location moves up under a short name. With
    // a line spacing of 17, one line puts it at 12 + 17 + 5 = 34 and two lines at 51.
    const qreal nameHeight = nameLines.size() * nameStyle().metrics.lineSpacing();
    _nameRect = QRectF(TEXT_X, NAME_Y, textWidth(), nameHeight);
    _locationRect = QRectF(TEXT_X, _nameRect.bottom() + LOCATION_GAP, textWidth(),
                           locationStyle().metrics.lineSpacing());
}

// An image of 400 by 200 gets the scale 154 / 200 = 0.77 and is drawn 308 by 154, so 14 points at
// the right are lost. One of 200 by 400 is drawn 154 by 308 and loses its lower half. The sides
// are divisors here, which is why setData() tests for a null image first.
void VideosResult::drawThumbnail(const QImage &image)
{
    // The smallest scale at which the picture covers a square as high as the bitmap.
    const qreal s =
        std::max(qreal(PICTURE_HEIGHT) / image.width(), qreal(PICTURE_HEIGHT) / image.height());
    const qreal dpr = Artwork::displayRatio();
    // Sized in pixels: a ratio of 2 gives 588 by 308, while painting into it still uses 294 by 154
    // coordinates.
    QImage bitmap(QSize(PICTURE_WIDTH, PICTURE_HEIGHT) * dpr, QImage::Format_RGB32);
    bitmap.setDevicePixelRatio(dpr);
    bitmap.fill(PICTURE_FILL);
    {
        // The inner scope ends the painter before _bmd shares the bitmap's data.
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, image.width() * s, image.height() * s), image);
    }
    // The tile keeps only the bitmap; the decoded picture stays in the shared cache.
    _bmd = bitmap;
    update();
}

void VideosResult::onThumbnailFailed()
{
    qCDebug(lcCatalogue) << "video thumbnail failed:" << _imageURL;
    emit ioError();
}

void VideosResult::onAddedToStage()
{
    // The shared overlay must be on the display before it can play.
    GalleryPanel::shared();
}

void VideosResult::learnMore()
{
    if (QGraphicsScene *s = scene())
        s->setFocusItem(nullptr);
    // The design's data and id are stored before the state changes, so they are in place when the
    // case study opens.
    PlaygroundData::loadPlaygroundData(_id, _index);
    DataStore::set(QStringLiteral("current_playground_id"), _id);
    NavManager::STATE_MACHINE()->changeState(Constants::PANEL_CASE_STUDY);
}

void VideosResult::play()
{
    GalleryPanel::shared()->launchVideo(_fullImageURL, _id);
}

QRectF VideosResult::boundingRect() const
{
    return QRectF(0, 0, WIDTH, HEIGHT);
}

void VideosResult::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                            QPainter::TextAntialiasing);
    painter->setPen(QPen(QColor(0, 0, 0, 70), 1));
    painter->setBrush(QColor(0x6E, 0x6E, 0x6E));
    // Inset by half the pen's width, so that the one-unit outline stays inside boundingRect().
    painter->drawRoundedRect(QRectF(0.5, 0.5, WIDTH - 1, HEIGHT - 1), 5, 5);
    const QRectF pictureRect(PICTURE_X, PICTURE_Y, PICTURE_WIDTH, PICTURE_HEIGHT);
    if (_bmd.isNull())
        painter->fillRect(pictureRect, PICTURE_FILL);
    else
        painter->drawImage(pictureRect.topLeft(), _bmd);
    // Drawn after the picture, because a wide thumbnail reaches under the texts.
    drawLines(painter, _nameRect, _nameShown, nameStyle(), Qt::white);
    drawLines(painter, _locationRect, _locationShown, locationStyle(), QColor(0xF1, 0xF3, 0xF5));
}
