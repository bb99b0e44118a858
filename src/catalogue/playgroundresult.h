#pragma once

#include "platform/displayobject.h"

#include <QImage>
#include <QString>
#include <QVariantMap>
#include <memory>

class AgeIcon;
class TapGate;
class TapHandler;
class TilePicture;

// The design tile of the catalogue lists: the design's picture in a frame, its name and
// location on a band over the foot of the picture, and its age icon.
//
// setData() fills the tile from a case-study row and shows the picture of the row's
// thumbnail_url (resolved to the best local or remote copy) unscaled in the tile's
// 294-by-164 black bitmap, from its top-left corner; only that part of the picture is
// decoded, off the UI thread, and kept in the application's PictureCache. A picture
// the cache holds shows at once; any other is loaded and complete() follows when it
// shows. A picture that cannot be loaded raises ioError() and the frame stays empty. A
// row without a thumbnail address starts no load and raises neither. The lists recycle
// their tiles: setData() again fills the tile for another row, dropping the previous
// row's picture and load, and recycle() lets both go while the tile waits in a pool.
//
// The whole tile is one tap target (its parts take no pointer input) and is drawn as
// one cached bitmap. A tap (TapHandler: the finger may drift a little, a lost grab drops
// it) opens the design: the current playground record loads it with the tile's index in
// its list, current_playground_id is written and the navigation goes to the case study.
class PlaygroundResult : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr int WIDTH = 300; // the background frame
    static constexpr int HEIGHT = 170;
    static constexpr int PICTURE_X = 3;
    static constexpr int PICTURE_Y = 3;
    static constexpr int PICTURE_WIDTH = 294;
    static constexpr int PICTURE_HEIGHT = 164;
    static constexpr int ICON_SIZE = 30;
    static constexpr int TEXT_X = 12;

    explicit PlaygroundResult(QGraphicsItem *parent = nullptr);
    ~PlaygroundResult() override;

    void setData(const QVariantMap &data, uint index);
    void recycle();
    // Taps are taken only while the gate is open (the list's, closed while it scrolls).
    void setTapGate(TapGate *gate);
    // Enabled, and the gate, if any, open.
    bool takesTaps() const;

    uint index() const { return _index; }
    QString id() const { return _id; }
    QString name() const { return _name; }

    // The location line: city, ", " when both are there, then state (or country).
    QString locationText() const;
    // What assistive technology reads: the name (entities decoded), then the location.
    QString accessibleName() const;
    static QString locationLine(const QString &city, const QString &state);

    // Layout of the parts in tile coordinates (name_txt, location_txt, text_background).
    QRectF nameRect() const { return _nameRect; }
    // The texts as drawn: entities decoded, each line cut with an ellipsis to fit.
    QString nameShown() const { return _nameShown; }
    QString locationShown() const { return _locationShown; }
    QRectF locationRect() const { return _locationRect; }
    QRectF textBandRect() const { return _bandRect; }
    AgeIcon *icon() const { return _icon; }

    // The tile's bitmap as shown, once it has a picture (null before).
    QImage bmd() const;
    bool isPictureShown() const { return !_picture.isNull(); }
    bool isLoading() const;

    // Opens the design, as a tap does.
    void open();

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void complete();
    void ioError();

protected:
    bool sceneEvent(QEvent *event) override;

private:
    void layoutTexts();
    void onPictureLoaded(const QImage &image);
    void onPictureFailed();
    void dropLoader();

    uint _index = 0;
    QString _id;
    QString _name;
    QString _location;
    QString _state;
    QString _type;
    QString _ageIcons;
    QString _imageURL;

    QString _nameShown; // decoded, one entry per line, elided to the tile
    QString _locationShown;
    QRectF _nameRect;
    QRectF _locationRect;
    QRectF _bandRect;

    // The decoded picture cut to the bitmap; the black the picture does not cover is
    // painted around it rather than stored.
    QImage _picture;
    AgeIcon *_icon = nullptr;
    std::unique_ptr<TilePicture> _tilePicture;
    TapHandler *_tap = nullptr;
};
