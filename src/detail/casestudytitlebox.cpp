/*
 * Fits a title and a location into the width available, sizes the frosted layer to them and
 * changes the pair either at once or through two fades. setTitle() applies new texts directly or
 * parks them for revealPending(), which fades the old pair out, applies the parked one and fades
 * it in. Both ways end in apply(), which measures the texts and resizes the layer. The counter
 * _swap identifies the change under way, so that the end of an abandoned fade can be told from a
 * current one.
 */
#include "detail/casestudytitlebox.h"

#include "core/constants.h"
#include "detail/casestudygeometry.h"
#include "detail/casestudystyle.h"
#include "detail/casestudytext.h"
#include "platform/tween.h"
#include "toolkit/glassfroster.h"

namespace {

constexpr int TITLE_X = 95;
constexpr int TITLE_Y = 40;
// Room kept right of the box, which reaches 40 past the text and starts 20 left of it.
constexpr int RIGHT_MARGIN = 30;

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

qreal CaseStudyTitleBox::maxTextWidth()
{
    // The box starts 20 left of the text (55 + 20 on screen) and ends 40 past it.
    return Constants::SCREEN_WIDTH_FULL - TITLE_X - (40 - 20) - RIGHT_MARGIN;
}

void CaseStudyTitleBox::setUp()
{
    Tween::fadeOut(_layer, 0);
    Tween::fadeOut(_title, 0);
    Tween::fadeOut(_location, 0);
    _in = false;
    _title->setPos(TITLE_X, TITLE_Y);
    _location->setX(TITLE_X);
    _title->setText(QString());
    _location->setText(QString());
}

void CaseStudyTitleBox::setTitle(const QString &title, const QString &location, bool afterSwap)
{
    // _in is true from the start of a fade-in, so texts still on their way in count as on show.
    // Without a text to fade out there is nothing to wait for.
    const bool onShow =
        _in && (!_title->text().isEmpty() || !_location->text().isEmpty()) && _title->isVisible();
    if (afterSwap && onShow) {
        // A later call overwrites a pair still waiting, so the newest one is shown.
        _pendingTitle = title;
        _pendingLocation = location;
        _pending = true;
        return;
    }
    _pending = false;
    if (_swapping) {
        // The new texts replace a change under way at once.
        ++_swap;
        _swapping = false;
        // The fade-out under way may have left the texts half transparent; this puts them at once
        // into the state that _in asks for.
        fadeTexts(_in, 0);
    }
    apply(title, location);
}

void CaseStudyTitleBox::revealPending()
{
    if (!_pending)
        return;
    _pending = false;
    if (!_in) {
        apply(_pendingTitle, _pendingLocation);
        return;
    }
    _swapping = true;
    // This change's own number: if setTitle() or fade() abandons the change, _swap moves on and
    // the callback below returns without touching the texts.
    const quint64 swap = ++_swap;
    Tween::fadeOut(_location, SWAP_FADE_MS);
    Tween::fadeOut(_title, SWAP_FADE_MS, [this, swap] {
        if (swap != _swap)
            return;
        _swapping = false;
        // Texts that came meanwhile are the ones shown now.
        _pending = false;
        apply(_pendingTitle, _pendingLocation);
        fadeTexts(_in, SWAP_FADE_MS);
    });
}

void CaseStudyTitleBox::apply(const QString &title, const QString &location)
{
    const qreal room = maxTextWidth();
    // The largest size at which the title fits, down to the smallest; then cut.
    _title->setElideWidth(0);
    // An earlier title may have left a smaller size and a cut width. Both are undone first, or the
    // new title would be measured with them.
    _title->setPixelSize(CaseStudyStyle::TITLE_PX);
    _title->setText(title);
    // Each setPixelSize() rebuilds the text, so the next check measures the new size. In steps of
    // 2, an even TITLE_PX leads down to 18, an odd one to 19.
    for (int px = int(CaseStudyStyle::TITLE_PX) - 2;
         _title->measuredWidth() > room && px >= TITLE_MIN_PX; px -= 2)
        _title->setPixelSize(px);
    if (_title->measuredWidth() > room)
        _title->setElideWidth(room);
    _location->setElideWidth(room);
    _location->setText(location);
    // Has to follow the sizing above, since a smaller title is also less high.
    _location->setY(_title->y() + _title->measuredHeight());
    const QRect box =
        CaseStudyGeometry::titleFrostRegion(_title->measuredWidth(), _location->measuredWidth(),
                                            _title->y(), _location->y(), location.isEmpty());
    _layer->resize(box.x(), box.y(), box.width(), box.height());
}

void CaseStudyTitleBox::fadeTexts(bool in, int ms)
{
    for (QGraphicsObject *item :
         {static_cast<QGraphicsObject *>(_title), static_cast<QGraphicsObject *>(_location)}) {
        if (in)
            Tween::fadeIn(item, ms);
        else
            Tween::fadeOut(item, ms);
    }
}

void CaseStudyTitleBox::fade(bool in)
{
    _in = in;
    if (in)
        Tween::fadeIn(_layer, FADE_MS);
    else
        Tween::fadeOut(_layer, FADE_MS);
    if (_swapping) {
        // Fading in, the change under way ends by fading the new texts in.
        if (in)
            return;
        // Fading out ends the change early: the new texts go in now and fade out with the box, and
        // the raised number keeps the old callback from applying them again.
        ++_swap;
        _swapping = false;
        apply(_pendingTitle, _pendingLocation);
    }
    fadeTexts(in, FADE_MS);
}
