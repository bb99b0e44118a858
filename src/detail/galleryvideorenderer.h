#pragma once

#include "toolkit/tapbutton.h"

#include <QString>
#include <QVariantMap>

class ImageLoader;
class PictureButton;

// One tile of the videos view: the video's wide thumbnail at (3, 4) with a play mark
// over it. The picture is the record's thumbnail with its first ".jpg" read as "-w.jpg"
// (letter case counts: "x.JPG" is looked for unchanged); when that cannot be loaded,
// the design's own thumbnail stands in (fallback), and when that fails too the tile stays
// without a picture. Pictures keep their size up to the tile's picture area, fade in and
// then complete() follows. A tap is clicked(): the view plays the video (url).
class GalleryVideoRenderer : public TapButton
{
    Q_OBJECT
public:
    static constexpr qreal WIDTH = 300;
    static constexpr qreal HEIGHT = 172;
    static constexpr qreal PICTURE_WIDTH = 294;
    static constexpr qreal PICTURE_HEIGHT = 164;
    static constexpr int FADE_MS = 500;

    explicit GalleryVideoRenderer(QGraphicsItem *parent = nullptr);
    ~GalleryVideoRenderer() override;

    void setData(const QVariantMap &record, const QString &fallbackThumbnail);

    QString url() const { return _url; }
    // The content path of the picture on show or being loaded.
    QString picturePath() const { return _picturePath; }
    PictureButton *picture() const { return _picture; }

    // The wide variant of a thumbnail path: its first ".jpg" as "-w.jpg".
    static QString widePath(const QString &thumbnailUrl);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void complete();

private:
    void load(const QString &path);
    void onLoaded(const QImage &image);

    PictureButton *_picture;
    ImageLoader *_loader = nullptr;
    QString _url;
    QString _picturePath;
    QString _fallback;
    PictureButton *_play;
};
