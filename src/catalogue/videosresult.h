#pragma once

#include "platform/displayobject.h"

#include <QImage>
#include <QString>
#include <QVariantMap>
#include <memory>

class LearnMoreButton;
class TapGate;
class TilePicture;
class VideoPlayButton;

// The video tile of the videos screen: the video's thumbnail in a 294-by-154 bitmap of
// grey (0x676767, on which the white texts keep 4.5:1) at (3, 3), the design's name and
// location to its right, a play control over the thumbnail and a learn-more button.
//
// setData() fills the tile from a videos row (a case-study row with the video's
// thumbnail_url and url) and starts loading the thumbnail (resolved to the best local or
// remote copy) off the UI thread, through the application's PictureCache. The thumbnail
// is drawn at the smallest scale at which it covers a 154-point square, from the bitmap's
// top-left corner: a square one fills the left 154 by 154 and the texts stand beside it;
// what lies beyond the bitmap is cut off. The tile keeps only the bitmap; complete()
// follows a load (a thumbnail the cache holds shows at once, without it). A thumbnail
// that cannot be loaded raises ioError() and leaves the tile without picture; it still
// plays and opens its design.
//
// Play launches the video in the shared media overlay (GalleryPanel::shared(), which
// offers the download of a video that is not on the device); learn-more opens the
// design's case study with the tile's index in the videos paging list. The tile attaches
// the shared overlay to the display when it joins it. The tile's own drawing is cached as
// one bitmap; its two buttons take the taps, while the list's gate is open. The list
// recycles its tiles: setData() again fills the tile for another row, dropping the
// previous row's thumbnail and load, and recycle() lets both go while the tile waits in a
// pool.
class VideosResult : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr int WIDTH = 300;
    static constexpr int HEIGHT = 160;
    static constexpr int PICTURE_X = 3;
    static constexpr int PICTURE_Y = 3;
    static constexpr int PICTURE_WIDTH = 294;
    static constexpr int PICTURE_HEIGHT = 154;
    static constexpr int TEXT_X = 162;
    static constexpr int NAME_Y = 12;
    static inline const QColor PICTURE_FILL = QColor(0x67, 0x67, 0x67);

    explicit VideosResult(QGraphicsItem *parent = nullptr);
    ~VideosResult() override;

    void setData(const QVariantMap &data, uint index);
    void recycle();
    // The buttons take taps only while the gate is open (the list's, closed while it moves).
    void setTapGate(TapGate *gate);

    uint index() const { return _index; }
    QString id() const { return _id; }
    QString name() const { return _name; }
    QString imageURL() const { return _imageURL; }
    QString fullImageURL() const { return _fullImageURL; }
    QString locationText() const;

    // The texts as drawn: entities decoded, cut with an ellipsis to fit beside the picture.
    QString nameShown() const { return _nameShown; }
    QString locationShown() const { return _locationShown; }
    QRectF nameRect() const { return _nameRect; }
    QRectF locationRect() const { return _locationRect; }

    // The tile's bitmap (bmd) as shown, once a thumbnail has been drawn into it.
    QImage bmd() const { return _bmd; }
    bool isPictureShown() const { return !_bmd.isNull(); }
    bool isLoading() const;

    VideoPlayButton *playButton() const { return _play_btn; }
    LearnMoreButton *learnMoreButton() const { return _learn_more_btn; }

    // What the two buttons do.
    void learnMore();
    void play();

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void complete();
    void ioError();

private:
    void layoutTexts();
    void drawThumbnail(const QImage &image);
    void onThumbnailFailed();
    void onAddedToStage();

    uint _index = 0;
    QString _id;
    QString _name;
    QString _location;
    QString _state;
    QString _type;
    QString _ageIcons;
    QString _imageURL;
    QString _fullImageURL;

    QString _nameShown;
    QString _locationShown;
    QRectF _nameRect;
    QRectF _locationRect;

    QImage _bmd;
    std::unique_ptr<TilePicture> _thumbnail;
    VideoPlayButton *_play_btn = nullptr;
    LearnMoreButton *_learn_more_btn = nullptr;
};
