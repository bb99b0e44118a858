#pragma once

#include "platform/displayobject.h"

#include <QImage>
#include <QVariantMap>

class ImageLoader;

// One page of the featured slider: a screen-sized picture (the content width by the
// screen height) with the features row it shows and its position in the features
// query. Copy pages take the picture, row and index they are given by setBitmapData.
//
// The slide shows nothing until it has a picture (bitmapData() is null until then).
// setData() loads the row's image_url off the UI thread, decoding only the page-sized
// corner the slide shows; the picture is drawn at its own size on a white page, cut to
// the page, scaled by the page width over the designed 969 (a page scaled up keeps its
// band's foot, BAND_FOOT, in place and loses rows at the top), and complete() follows. A
// picture that cannot be loaded raises failed() and the slide never shows.
//
// A shown slide far from the page on show lets its picture go (releasePicture()) and
// decodes it again when it comes near (restorePicture()); until it is back the page is
// white. Neither raises complete() or failed() again.
class Slide : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr int DESIGN_WIDTH = 969;
    // The line of the page where the explore list's top stands at rest: the foot of the
    // featured band.
    static constexpr int BAND_FOOT = 600;

    explicit Slide(QGraphicsItem *parent = nullptr);
    ~Slide() override;

    void setData(const QVariantMap &data, int index);
    void setBitmapData(const QImage &bitmapData, const QVariantMap &data, int index);

    QString id() const;
    QVariantMap data() const { return _data; }
    int index() const { return _index; }
    const QImage &bitmapData() const { return _bitmapData; }
    bool isShown() const { return _shown; }
    bool isLoading() const { return _loader != nullptr; }
    bool hasPicture() const { return !_bitmapData.isNull(); }

    void releasePicture();
    void restorePicture();

    // The slide picture made from a decoded image for a page of the given size.
    static QImage compose(const QImage &image, QSize page);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void complete();
    void failed();

private:
    void onLoaded(const QImage &image);
    void onFailed();
    void dropLoader();
    void startLoad();

    QVariantMap _data;
    int _index = 0;
    QSize _size;
    QImage _bitmapData;
    bool _shown = false;
    ImageLoader *_loader = nullptr;
};
