/*
 * Builds the details view of the current design by emptying nested boxes and putting back the
 * parts that the record calls for. The constructor creates the parts once; activate() compares
 * design ids, refills the fields and lays the boxes out, and the partner's picture joins later
 * through the loader's signal. Data store events arrive in event() and go on to onDataChange(),
 * which updates the price field and makes sure that a first layout has happened. _hasPrice carries
 * the outcome of the last build to applyPricing(), so a later switch of pricing needs no rebuild.
 */
#include "detail/casestudydetailspanel.h"

#include "content/playgrounddata.h"
#include "core/datastore.h"
#include "core/datastoreevent.h"
#include "detail/casestudyfullfield.h"
#include "detail/casestudynarrowfield.h"
#include "detail/logging.h"
#include "platform/accessibleitem.h"
#include "platform/imageloader.h"
#include "platform/settings.h"
#include "platform/systemservices.h"
#include "toolkit/hbox.h"
#include "toolkit/picturebutton.h"
#include "toolkit/vbox.h"
#include "update/localimageresolver.h"

#include <QLocale>
#include <QPixmap>

namespace {
const QString PRICING_KEY = QStringLiteral("is_pricing_turned_on");
// A partner's picture is shrunk to fit the logo row, never enlarged.
const QSize PARTNER_LOGO_MAX(300, 100);
} // namespace

CaseStudyDetailsPanel::CaseStudyDetailsPanel(QGraphicsItem *parent) : CaseStudyView(parent)
{
    _contentBox = new VBox(this);
    _contentBox->setWidth(CONTENT_WIDTH);
    _contentBox->setGap(10);
    _contentBox->setPadding(40);

    _storyField = new CaseStudyFullField(COLUMN_WIDTH);

    _columnsHolder = new VBox;
    _columnsHolder->setWidth(COLUMN_WIDTH);

    _leftColumn = new VBox;
    _leftColumn->setWidth(COLUMN_WIDTH);
    _leftColumn->setGap(10);
    _columnsHolder->addChild(_leftColumn);

    _rightColumn = new HBox;
    _rightColumn->setWidth(COLUMN_WIDTH);
    _rightColumn->setGap(10);
    _rightColumn->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _columnsHolder->addChild(_rightColumn);

    _systemField = new CaseStudyNarrowField(COLUMN_WIDTH);
    _ageField = new CaseStudyNarrowField(COLUMN_WIDTH);
    _priceField = new CaseStudyNarrowField(COLUMN_WIDTH);

    _ipemaLogo = new PictureButton(QStringLiteral("detail/ipema_logo.svg"));
    _ipemaLogo->setObjectName(QStringLiteral("IPEMALogo"));
    _ipemaLogo->setTappable(true);
    _csaLogo = new PictureButton(QStringLiteral("detail/csa_logo.svg"));
    _csaLogo->setObjectName(QStringLiteral("CSALogo"));
    _csaLogo->setTappable(true);
    _partnerLogoHolder = new PictureButton;
    _partnerLogoHolder->setObjectName(QStringLiteral("partner_logo"));
    // The logos lead to web sites: named by where they lead.
    for (PictureButton *logo : {_ipemaLogo, _csaLogo})
        AccessibleItem::describe(logo, QAccessible::Link, tr("Certification body's web site"));
    AccessibleItem::describe(_partnerLogoHolder, QAccessible::Link, tr("Partner's web site"));

    // A part that activate() may leave outside the boxes must be listed here, or the destructor
    // would not free it while it has no parent. The two columns stay in _columnsHolder and go with
    // it.
    _reused = {_storyField, _columnsHolder, _systemField, _ageField,
               _priceField, _ipemaLogo,     _csaLogo,     _partnerLogoHolder};

    connect(_ipemaLogo, &PictureButton::clicked, this,
            &CaseStudyDetailsPanel::openCertificationSite);
    connect(_csaLogo, &PictureButton::clicked, this, &CaseStudyDetailsPanel::openCertificationSite);
    connect(_partnerLogoHolder, &PictureButton::clicked, this,
            &CaseStudyDetailsPanel::openPartnerSite);

    _partnerLoader = new ImageLoader(this);
    connect(_partnerLoader, &ImageLoader::loaded, this,
            &CaseStudyDetailsPanel::onPartnerLogoLoaded);
    connect(_partnerLoader, &ImageLoader::failed, this,
            [](const QString &error) { qCDebug(lcDetail) << "partner logo not shown:" << error; });

    // The view takes its size from the content box, so a change there is passed on, also when a
    // late partner logo causes it.
    connect(_contentBox, &VBox::resized, this, [this] {
        sizeChanged();
        emit resized();
    });
    connect(this, &DisplayObject::addedToStage, this, &CaseStudyDetailsPanel::firstLayout);

    DataStore::addDataListener(this, PlaygroundData::DATA_KEY);
    DataStore::addDataListener(this, PRICING_KEY);
}

CaseStudyDetailsPanel::~CaseStudyDetailsPanel()
{
    // Reused parts that are out of the boxes at the moment belong to no one else.
    for (QGraphicsItem *item : std::as_const(_reused)) {
        if (!item->parentItem())
            delete item;
    }
}

qreal CaseStudyDetailsPanel::viewWidth() const
{
    return _contentBox->width();
}

qreal CaseStudyDetailsPanel::viewHeight() const
{
    return _contentBox->height();
}

// An English locale turns 12500 into $12,500. Clearing OmitGroupSeparator keeps the digits grouped
// even where the default locale leaves the separators out.
QString CaseStudyDetailsPanel::formatPrice(qint64 price)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return QStringLiteral("$") + locale.toString(price);
}

// Escaping has to come first; done after the replacement it would turn the inserted line breaks
// into visible text. A~B gives A and B on two lines.
QString CaseStudyDetailsPanel::systemTypeText(const QString &systemType)
{
    QString text = systemType.toHtmlEscaped();
    return text.replace(QLatin1Char('~'), QStringLiteral("<br>"));
}

void CaseStudyDetailsPanel::activate()
{
    const QString designId = PlaygroundData::design_id();
    if (designId == _lastDesignId)
        return;
    _lastDesignId = designId;
    ++_buildCount;

    _contentBox->removeAllChildren();
    _rightColumn->removeAllChildren();
    _leftColumn->removeAllChildren();
    // A picture still loading for the previous design must not land in the new logo row, and the
    // emptied holder takes no taps until its own picture arrives.
    _partnerLoader->cancel();
    _partnerLogoHolder->clear();
    _partnerLogoHolder->setTappable(false);
    // Kept from the build so that a tap opens the site of the design on show, whatever the store
    // holds by then.
    _partnerUrl = PlaygroundData::partner_url();

    _storyField->setContent(PlaygroundData::story());
    _contentBox->addChild(_storyField);

    const QString systemType = PlaygroundData::system_type();
    if (!systemType.isEmpty()) {
        _systemField->setContent(tr("Playsystem Type"), systemTypeText(systemType));
        _leftColumn->addChild(_systemField);
    }

    QString ages = PlaygroundData::age_range_formatted().toHtmlEscaped();
    ages.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    _ageField->setContent(tr("Age Range"), ages);
    _leftColumn->addChild(_ageField);

    const qint64 price = PlaygroundData::price_approx();
    // A price of 0 or a featured design gets no price field; the lower-casing makes Featured count
    // as well. With 25000 and an empty type the field is added.
    _hasPrice = price != 0 && systemType.toLower() != QLatin1String("featured");
    if (_hasPrice) {
        _priceField->setContent(tr("Approx. Price"), formatPrice(price));
        _leftColumn->addChild(_priceField);
        _priceField->setVisible(false);
    }

    const QString certification = PlaygroundData::ipema_csa();
    // The match is exact and case-sensitive; any other value leaves the row without a
    // certification logo.
    if (certification == QLatin1String("IPEMA"))
        _rightColumn->addChild(_ipemaLogo);
    else if (certification == QLatin1String("CSA"))
        _rightColumn->addChild(_csaLogo);

    const QString partnerLogo = PlaygroundData::partner_logo();
    if (!partnerLogo.isEmpty())
        _partnerLoader->load(LocalImageResolver::resolve(partnerLogo), PARTNER_LOGO_MAX);

    applyPricing();

    _contentBox->addChild(_columnsHolder);
    layoutNow();
}

// Works from the inside out, because each outer box takes its measure from boxes already laid out.
// Setting _laidOut turns later firstLayout() calls into no-ops.
void CaseStudyDetailsPanel::layoutNow()
{
    _leftColumn->layout();
    _rightColumn->layout();
    _columnsHolder->layout();
    _contentBox->layout();
    _laidOut = true;
}

void CaseStudyDetailsPanel::firstLayout()
{
    if (_laidOut)
        return;
    layoutNow();
}

// Needs both the build's verdict and the switch: with _hasPrice false the field stays hidden even
// when pricing is turned on.
void CaseStudyDetailsPanel::applyPricing()
{
    _priceField->setVisible(_hasPrice && DataStore::getBool(PRICING_KEY));
}

void CaseStudyDetailsPanel::onPartnerLogoLoaded()
{
    const QImage image = _partnerLoader->image();
    if (image.isNull())
        return;
    _partnerLogoHolder->setPixmap(QPixmap::fromImage(image));
    _partnerLogoHolder->setTappable(true);
    _rightColumn->addChild(_partnerLogoHolder);
    // Only the logo row has a new child, so the left column is left out; the boxes around the row
    // follow from the inside out.
    _rightColumn->layout();
    _columnsHolder->layout();
    _contentBox->layout();
}

void CaseStudyDetailsPanel::openCertificationSite()
{
    SystemServices::instance()->openUrl(Settings::current().certificationUrl);
}

void CaseStudyDetailsPanel::openPartnerSite()
{
    if (!_partnerUrl.isEmpty())
        SystemServices::instance()->openUrl(_partnerUrl);
}

void CaseStudyDetailsPanel::onDataChange(const QString &variable)
{
    if (variable == PRICING_KEY)
        applyPricing();
    firstLayout();
}

// Consumes data store events even for variables it ignores; only other events reach the base
// class.
bool CaseStudyDetailsPanel::event(QEvent *event)
{
    if (DataStoreEvent::is(event)) {
        const QString variable = static_cast<DataStoreEvent *>(event)->variable();
        if (variable == PRICING_KEY || variable == PlaygroundData::DATA_KEY)
            onDataChange(variable);
        return true;
    }
    return CaseStudyView::event(event);
}
