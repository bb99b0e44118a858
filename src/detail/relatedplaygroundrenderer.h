#pragma once

#include "toolkit/tapbutton.h"

#include <QString>
#include <QVariantMap>
#include <optional>

class CaseStudyRelatedField;
class ImageLoader;
class PictureButton;

// One tile of the related-designs view: the related design's picture (294 by 164 at
// (3, 3), fading in when it has arrived), its design number(s) under "Design No.", one per
// line, and, in pricing mode, its approximate price under "Approx. Price".
//
// The price field exists only for a price text that reads as a number (digit groups and
// a leading "$" allowed); "Call for pricing" or "1-800-PLAY" make none. It follows the
// pricing switch (setPricingShown) and keeps its place when hidden, so the tile's height
// depends on the record only. complete() follows the picture's arrival; a picture that
// cannot be loaded leaves the tile without one. A tap is clicked(): the view opens the
// design's document (design_url).
class RelatedPlaygroundRenderer : public TapButton
{
    Q_OBJECT
public:
    static constexpr qreal WIDTH = 300;
    static constexpr qreal PICTURE_WIDTH = 294;
    static constexpr qreal PICTURE_HEIGHT = 164;
    static constexpr int FADE_MS = 500;

    explicit RelatedPlaygroundRenderer(QGraphicsItem *parent = nullptr);
    ~RelatedPlaygroundRenderer() override;

    // record: a related row whose title already has its "~" turned into line breaks.
    void setData(const QVariantMap &record, bool pricingShown);
    void setPricingShown(bool shown);

    QString design_url() const { return _designUrl; }
    CaseStudyRelatedField *design_info_mc() const { return _designInfo; }
    CaseStudyRelatedField *price_info_mc() const { return _priceInfo; }
    PictureButton *picture() const { return _picture; }
    bool hasPrice() const { return _price.has_value(); }
    bool isPriceShown() const;
    bool hasTitle() const { return _hasTitle; }

    // The price a related record's text stands for, if it reads as a number.
    static std::optional<qint64> priceValue(const QString &text);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void complete();

private:
    void layoutFields();
    void onLoaded(const QImage &image);

    CaseStudyRelatedField *_designInfo;
    CaseStudyRelatedField *_priceInfo;
    PictureButton *_picture;
    ImageLoader *_loader = nullptr;
    QString _designUrl;
    std::optional<qint64> _price;
    bool _hasTitle = false;
    qreal _height = 0;
};
