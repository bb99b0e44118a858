#include "shell/backkey.h"

#include "platform/stage.h"
#include "shell/sidebarbutton.h"
#include "shell/sidebarnav.h"
#include "shell/sidepanel.h"

#include <QGraphicsView>
#include <QKeyEvent>

BackKey::BackKey(SideBarNav *nav, QObject *parent) : QObject(parent), _nav(nav)
{
    if (Stage *stage = Stage::instance())
        stage->watchKeys(this);
}

bool BackKey::canGoBack() const
{
    if (!_nav)
        return false;
    const SidebarButton *back = _nav->button(QStringLiteral("back_btn"));
    return back && back->look() != SidebarButton::Look::Removed && !_nav->history().isEmpty();
}

bool BackKey::goBack()
{
    if (!canGoBack())
        return false;
    _nav->handleBackButtonClick();
    return true;
}

bool BackKey::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Back)
        return false;
    // Once per key, where it reaches the display's view.
    const Stage *stage = Stage::instance();
    if (!stage || watched != stage->view())
        return false;
    if (!canGoBack())
        return false;
    // The action runs on the press; its release is taken too, so that the system does
    // not act on it a second time.
    if (event->type() == QEvent::KeyPress && !key->isAutoRepeat())
        goBack();
    event->accept();
    return true;
}
