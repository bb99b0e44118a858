#pragma once

#include "detail/casestudyview.h"

#include <QList>
#include <QString>

class CaseStudyFullField;
class CaseStudyNarrowField;
class HBox;
class ImageLoader;
class PictureButton;
class VBox;

// The details view of a case study: the story, the play-system type, the age range, the
// approximate price (in pricing mode only), the certification logo and the partner's
// logo, both of which open web sites.
//
// The view is built for one design at a time and rebuilt by activate() only when the
// current design is another one; its fields, logos and boxes are reused. The price field
// follows the pricing switch at once, also while the view is showing; hidden, it keeps
// its place in the column. The partner logo is loaded in the background and joins the
// logo row when it has arrived; a logo that fails to load is left out.
class CaseStudyDetailsPanel : public CaseStudyView
{
    Q_OBJECT
public:
    static constexpr int CONTENT_WIDTH = 660;
    static constexpr int COLUMN_WIDTH = 580;

    explicit CaseStudyDetailsPanel(QGraphicsItem *parent = nullptr);
    ~CaseStudyDetailsPanel() override;

    void activate() override;
    qreal viewWidth() const override;
    qreal viewHeight() const override;

    QString lastDesignId() const { return _lastDesignId; }
    CaseStudyFullField *storyField() const { return _storyField; }
    CaseStudyNarrowField *systemField() const { return _systemField; }
    CaseStudyNarrowField *ageField() const { return _ageField; }
    CaseStudyNarrowField *priceField() const { return _priceField; }
    PictureButton *ipemaLogo() const { return _ipemaLogo; }
    PictureButton *csaLogo() const { return _csaLogo; }
    PictureButton *partnerLogo() const { return _partnerLogoHolder; }
    VBox *contentBox() const { return _contentBox; }
    VBox *leftColumn() const { return _leftColumn; }
    HBox *rightColumn() const { return _rightColumn; }
    // How many times the content was built, for checks that a rebuild did not happen.
    int buildCount() const { return _buildCount; }

    // "$" and the price with its digits grouped by the device's locale.
    static QString formatPrice(qint64 price);
    // The play-system types, one per line.
    static QString systemTypeText(const QString &systemType);

protected:
    bool event(QEvent *event) override;

private:
    void onDataChange(const QString &variable);
    void firstLayout();
    void applyPricing();
    void onPartnerLogoLoaded();
    void openCertificationSite();
    void openPartnerSite();
    void layoutNow();

    VBox *_contentBox;
    CaseStudyFullField *_storyField;
    VBox *_columnsHolder;
    VBox *_leftColumn;
    HBox *_rightColumn;
    CaseStudyNarrowField *_systemField;
    CaseStudyNarrowField *_ageField;
    CaseStudyNarrowField *_priceField;
    PictureButton *_ipemaLogo;
    PictureButton *_csaLogo;
    PictureButton *_partnerLogoHolder;
    ImageLoader *_partnerLoader;
    QList<QGraphicsItem *> _reused;
    QString _lastDesignId;
    QString _partnerUrl;
    bool _hasPrice = false;
    bool _laidOut = false;
    int _buildCount = 0;
};
