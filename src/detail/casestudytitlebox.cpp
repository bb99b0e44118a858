#include "detail/casestudytitlebox.h"

#include "detail/casestudygeometry.h"
#include "detail/casestudystyle.h"
#include "detail/casestudytext.h"
#include "platform/tween.h"
#include "toolkit/glassfroster.h"

namespace {

constexpr int TITLE_X = 95;
constexpr int TITLE_Y = 40;

} // namespace

CaseStudyTitleBox::CaseStudyTitleBox(GlassFroster *layer, QGraphicsItem *screen, QObject *parent)
    : QObject(parent), _layer(layer),
      _title(new CaseStudyText(CaseStudyStyle::TITLE_PX, QFont::ExtraBold, CaseStudyStyle::HEADING,
                               CaseStudyText::Format::Plain, screen)),
      _location(new CaseStudyText(CaseStudyStyle::LOCATION_PX, QFont::Medium, CaseStudyStyle::MUTED,
                                  CaseStudyText::Format::Plain, screen))
{
    _title->setObjectName(QStringLiteral("park_name_upper_txt"));
    _location->setObjectName(QStringLiteral("park_location_upper_txt"));
}

void CaseStudyTitleBox::setUp()
{
    Tween::fadeOut(_layer, 0);
    Tween::fadeOut(_title, 0);
    Tween::fadeOut(_location, 0);
    _title->setPos(TITLE_X, TITLE_Y);
    _location->setX(TITLE_X);
    _title->setText(QString());
    _location->setText(QString());
}

void CaseStudyTitleBox::setTitle(const QString &title, const QString &location)
{
    _title->setText(title);
    _location->setText(location);
    _location->setY(_title->y() + _title->measuredHeight());
    const QRect box =
        CaseStudyGeometry::titleFrostRegion(_title->measuredWidth(), _location->measuredWidth(),
                                            _title->y(), _location->y(), location.isEmpty());
    _layer->resize(box.x(), box.y(), box.width(), box.height());
}

void CaseStudyTitleBox::fade(bool in)
{
    for (QGraphicsObject *item :
         {static_cast<QGraphicsObject *>(_layer), static_cast<QGraphicsObject *>(_title),
          static_cast<QGraphicsObject *>(_location)}) {
        if (in)
            Tween::fadeIn(item, FADE_MS);
        else
            Tween::fadeOut(item, FADE_MS);
    }
}
