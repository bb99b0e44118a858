/*
 * Lays out the footer for one design at a time. setUp() has to run before showDesign(), since it
 * creates one button per entry of the section table and orderBar() looks each of them up.
 * showDesign() then fills the texts, icons and disclaimer, sets the visibility of the buttons,
 * rebuilds the row from the visible ones and last fits the small texts into the space left.
 * _buttons keeps track of the buttons even while they are out of the row, and a tap on one goes
 * out as sectionTapped() with its key.
 */
#include "detail/casestudyfooter.h"

#include "catalogue/ageicon.h"
#include "core/constants.h"
#include "detail/casestudybutton.h"
#include "detail/casestudygeometry.h"
#include "detail/casestudysections.h"
#include "detail/casestudyshare.h"
#include "detail/casestudystyle.h"
#include "detail/casestudytext.h"
#include "detail/sharebutton.h"
#include "platform/tween.h"
#include "toolkit/behaviors.h"
#include "toolkit/filledrect.h"
#include "toolkit/hbox.h"
#include "toolkit/picturebutton.h"

namespace G = CaseStudyGeometry;
namespace S = CaseStudySections;

namespace {

constexpr int ICONS_X = 15;
constexpr int ICONS_Y = (CaseStudyFooter::HEIGHT - G::AGE_ICON_SIZE) / 2;
constexpr int DISCLAIMER_TEXT_X = 15;
constexpr int DISCLAIMER_TEXT_Y = 4;
constexpr int TEXT_GAP = 16;

// Wide enough for all sections at once: three of them would take three button widths, two gaps and
// the right padding.
int barWidth()
{
    const int count = int(S::all().size());
    return count * StudyIconButton::WIDTH + (count - 1) * G::BAR_GAP + G::BAR_RIGHT_PADDING;
}

} // namespace

// Members are initialised in the order of their declaration, so _disclaimer has to stay declared
// before the background and the text that take it as parent.
CaseStudyFooter::CaseStudyFooter(QGraphicsItem *parent)
    : DisplayObject(parent), _disclaimer(new DisplayObject(this)),
      _disclaimerBackground(
          new FilledRect(QSizeF(0, 0), QColor(0x0B, 0x14, 0x1D, 150), _disclaimer)),
      _disclaimerText(new CaseStudyText(CaseStudyStyle::DISCLAIMER_PX, QFont::Medium, Qt::white,
                                        CaseStudyText::Format::Plain, _disclaimer)),
      _bar(new DisplayObject(this))
{
    setObjectName(QStringLiteral("footer"));
    _disclaimer->setObjectName(QStringLiteral("disclaimer"));
    _disclaimerBackground->setObjectName(QStringLiteral("background_mc"));
    _disclaimerText->setObjectName(QStringLiteral("disclaimer_txt"));
    _disclaimerText->setPos(DISCLAIMER_TEXT_X, DISCLAIMER_TEXT_Y);

    _bar->setObjectName(QStringLiteral("footer_bar_mc"));
    auto *barArt = new PictureButton(QStringLiteral("detail/footer_bar.svg"),
                                     QSize(Constants::SCREEN_WIDTH, HEIGHT), _bar);
    barArt->setObjectName(QStringLiteral("bar_art"));
    _navPane = new HBox(_bar);
    _navPane->setObjectName(QStringLiteral("nav_pane"));
    _iconsBox = new HBox(_bar);
    _iconsBox->setObjectName(QStringLiteral("icons_hbox"));
    _title = new CaseStudyText(CaseStudyStyle::FOOTER_TITLE_PX, QFont::Bold, CaseStudyStyle::INK,
                               CaseStudyText::Format::Plain, _bar);
    _title->setObjectName(QStringLiteral("park_name_lower_txt"));
    _location = new CaseStudyText(CaseStudyStyle::FOOTER_LOCATION_PX, QFont::Normal,
                                  CaseStudyStyle::MUTED, CaseStudyText::Format::Plain, _bar);
    _location->setObjectName(QStringLiteral("park_location_lower_txt"));
}

CaseStudyFooter::~CaseStudyFooter()
{
    // Buttons that are out of the bar at the moment belong to the footer.
    for (StudyIconButton *b : std::as_const(_buttons)) {
        if (!b->parentItem())
            delete b;
    }
}

void CaseStudyFooter::setUp()
{
    Tween::fadeOut(_title, 0);
    Tween::fadeOut(_location, 0);

    for (const S::Section &s : S::all()) {
        // The two branches yield different pointer types, so one is cast to the common base to
        // give the expression a single type.
        StudyIconButton *button = s.key == S::SHARE
                                      ? static_cast<StudyIconButton *>(new ShareButton)
                                      : new CaseStudyButton(s.icon, s.label);
        button->setObjectName(s.instance);
        _buttons.insert(s.key, button);
        const QString key = s.key;
        connect(button, &StudyIconButton::clicked, this, [this, key] { emit sectionTapped(key); });
        _navPane->addChild(button);
        if (s.key != S::HOME && s.key != S::DETAILS)
            button->setVisible(false);
    }
    orderBar();

    _disclaimerBackground->setWidth(Constants::SCREEN_WIDTH_FULL);
    _disclaimerText->setWrapWidth(G::disclaimerTextWidth());
    Tween::fadeOut(_disclaimer, 0);
    setPos(G::SIDEBAR, G::CONTENT_REGION_HEIGHT);
    _navPane->setWidth(barWidth());
    _navPane->setHeight(StudyIconButton::HEIGHT);
    _navPane->setGap(G::BAR_GAP);
    _navPane->setPadding(QMarginsF(0, 0, G::BAR_RIGHT_PADDING, 0));
    // The pane is as wide as the full set, so with fewer buttons the spare room falls on the left,
    // where placeTitles() gives it to the small texts.
    _navPane->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _navPane->layout();
    _navPane->setPos(G::barX(_navPane->width()), (HEIGHT - StudyIconButton::HEIGHT) / 2);
    _iconsBox->setGap(G::AGE_ICON_GAP);
    _iconsBox->setPos(ICONS_X, ICONS_Y);
    _title->setText(QString());
    _location->setText(QString());

    Behaviors::CacheAsBitmap(_navPane);
    for (StudyIconButton *b : std::as_const(_buttons))
        Behaviors::cacheItem(b);
}

void CaseStudyFooter::showDesign(const Design &design)
{
    fillTitles(design.title, design.location);
    fillAgeIcons(design.designType, design.ageRange);
    fillDisclaimer(design.disclaimer);
    // Visibility is set before orderBar(), which reads it, and orderBar() runs before
    // placeTitles(), which measures up to the first button in the row. The icons come earlier
    // still, as their number sets where the texts start.
    for (auto it = _buttons.cbegin(); it != _buttons.cend(); ++it)
        it.value()->setVisible(design.sections.contains(it.key()));
    orderBar();
    placeTitles();
}

void CaseStudyFooter::setActiveSection(const QString &key)
{
    // Share is never active.
    if (auto *button = qobject_cast<CaseStudyButton *>(_buttons.value(key)))
        button->setActive();
}

void CaseStudyFooter::fadeTitles(bool in)
{
    if (in) {
        Tween::fadeIn(_title, FADE_MS);
        Tween::fadeIn(_location, FADE_MS);
        Tween::fadeOut(_disclaimer, FADE_MS);
        return;
    }
    Tween::fadeOut(_title, FADE_MS);
    Tween::fadeOut(_location, FADE_MS);
    if (_hasDisclaimer)
        Tween::fadeIn(_disclaimer, FADE_MS);
}

qreal CaseStudyFooter::disclaimerHeight() const
{
    return _disclaimerBackground->height();
}

// The hash runs from key to button and has no order, so the order comes from the row and each
// child is looked up backwards.
QStringList CaseStudyFooter::barKeys() const
{
    QStringList keys;
    for (QGraphicsItem *child : _navPane->children()) {
        for (auto it = _buttons.cbegin(); it != _buttons.cend(); ++it) {
            if (it.value() == child)
                keys << it.key();
        }
    }
    return keys;
}

void CaseStudyFooter::fillTitles(const QString &title, const QString &location)
{
    _title->setText(CaseStudyShare::singleLine(title));
    _location->setText(location);
    // Without a location the title stands alone, centred on the bar.
    if (location.isEmpty()) {
        // A title 20 high in the bar of 48 gets y = 14.
        _title->setY((HEIGHT - _title->measuredHeight()) / 2);
    } else {
        _title->setY(6);
        _location->setY(25);
    }
}

// A featured design gets one icon for its whole age text; other types get one per code, so a~b
// makes two. An empty text still makes one icon with an empty code, because split() keeps empty
// parts.
void CaseStudyFooter::fillAgeIcons(const QString &type, const QString &ages)
{
    const QList<QGraphicsItem *> old = _iconsBox->removeAllChildren();
    qDeleteAll(old);
    _ageIcons.clear();

    QList<QPair<QString, QString>> icons;
    if (type.toLower() == QLatin1String("featured")) {
        icons.append({type, ages});
    } else {
        for (const QString &code : ages.split(QLatin1Char('~')))
            icons.append({type, code});
    }
    for (const auto &[iconType, code] : std::as_const(icons)) {
        auto *icon = new AgeIcon;
        icon->setIcon(iconType, code);
        icon->setScale(qreal(G::AGE_ICON_SIZE) / G::AGE_ICON_ARTWORK_SIZE);
        _ageIcons.append(icon);
        _iconsBox->addChild(icon);
    }
    _iconsBox->layout();
}

// The text goes in first because the band's height is derived from the measured text, and the
// band's position from that height. An empty text leaves the old one in place while it fades out,
// with a band of height 0.
void CaseStudyFooter::fillDisclaimer(const QString &text)
{
    qreal bandHeight = 0;
    _hasDisclaimer = !text.isEmpty();
    if (_hasDisclaimer) {
        _disclaimerText->setText(text);
        bandHeight = G::disclaimerBackgroundHeight(_disclaimerText->measuredHeight());
        _disclaimer->setY(G::disclaimerY(bandHeight));
    }
    _disclaimerBackground->setHeight(bandHeight);
    if (_hasDisclaimer)
        Tween::fadeIn(_disclaimer, FADE_MS);
    else
        Tween::fadeOut(_disclaimer, FADE_MS);
}

void CaseStudyFooter::orderBar()
{
    // Hidden buttons leave the row and stay without a parent, though _buttons still holds them;
    // the destructor deletes those.
    _navPane->removeAllChildren();
    for (const S::Section &s : S::all()) {
        StudyIconButton *button = _buttons.value(s.key);
        if (button->isVisible())
            _navPane->addChild(button);
    }
    _navPane->layout();
}

void CaseStudyFooter::placeTitles()
{
    const qreal x = G::lowerTextX(_iconsBox->x(), int(_ageIcons.size()));
    _title->setX(x);
    _location->setX(x);
    // The small texts end before the first section button.
    qreal barLeft = _navPane->x() + _navPane->width();
    if (QGraphicsItem *first = _navPane->childAt(0))
        barLeft = _navPane->x() + first->x();
    // With x at 200 and the first button at 700 the room is 700 - 16 - 200 = 484. The lower limit
    // of 40 keeps the width positive when icons and buttons come close.
    const qreal room = std::max<qreal>(40, barLeft - TEXT_GAP - x);
    _title->setElideWidth(room);
    _location->setElideWidth(room);
}
