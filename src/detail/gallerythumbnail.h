#pragma once

#include "toolkit/tapbutton.h"

#include <QPixmap>
#include <QString>
#include <QVariantMap>

class ImageLoader;

// One tile of the gallery view's grid: a media record's thumbnail in a white frame, the
// picture at (3, 3) scaled to 174 wide, with a play mark over it for a video.
//
// setData() takes the record: a thumbnail path that mentions none of "png", "jpg" and
// "jpeg" (letter case counts, so ".JPG" does not) gets the default thumbnail of the type
// ("2d", "3d", else the gallery's). The picture is decoded off the UI thread; complete()
// follows when it is on the tile, failed() when it cannot be loaded (the view then takes
// the tile out). Until its picture has arrived the tile is as large as an empty frame.
class GalleryThumbnail : public TapButton
{
    Q_OBJECT
public:
    static constexpr qreal PICTURE_WIDTH = 174;
    static constexpr qreal BORDER = 3;
    // The frame's size before a picture has arrived.
    static constexpr qreal EMPTY_HEIGHT = 144;

    explicit GalleryThumbnail(QGraphicsItem *parent = nullptr);
    ~GalleryThumbnail() override;

    void setData(const QVariantMap &record);
    QVariantMap record() const { return _record; }
    int id() const { return _id; }
    void setId(int id) { _id = id; }
    // The record's media type in lower case.
    QString mediaType() const { return _type; }
    // The record's url.
    QString url() const;
    // The content path the picture was loaded from.
    QString picturePath() const { return _picturePath; }
    bool hasPicture() const { return !_picture.isNull(); }
    bool isLoading() const;

    // The picture path for a record's thumbnail_url and media type.
    static QString thumbnailPathFor(const QString &thumbnailUrl, const QString &mediaType);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void complete();
    void failed();

private:
    void onLoaded(const QImage &image);

    QVariantMap _record;
    QString _type;
    QString _picturePath;
    int _id = 0;
    ImageLoader *_loader = nullptr;
    QPixmap _picture;
    QPixmap _playIcon;
    QSizeF _pictureSize;
};
