/*
 * Implements script commands that act on the drawer's pages by tapping their items. Each handler
 * first checks that its page exists and is on stage, then validates its arguments, and then taps
 * through ScriptCommands. Handlers report through the done callback, with an empty string for
 * success and a message for failure. The two page pointers are shared state set from outside, and
 * until they are set the commands answer that the page is not shown.
 */
#include "info/infoscript.h"

#include "core/scriptcommands.h"
#include "info/contactpagelink.h"
#include "info/contactpanel.h"
#include "info/infobutton.h"
#include "info/infocopytext.h"
#include "info/infopanel.h"
#include "info/infopanellink.h"
#include "info/infoswitchrow.h"
#include "platform/stage.h"
#include "toolkit/toggleswitch.h"

#include <QGraphicsView>
#include <QPointer>

namespace InfoScript {

namespace {

// QPointer turns null when the page is destroyed, so a later command reports a missing page
// instead of using a dangling pointer.
QPointer<InfoPanel> g_info;
QPointer<ContactPanel> g_contact;

QGraphicsView *view()
{
    // Null while there is no Stage. infoLink() tests for this itself because it maps coordinates
    // through the view; the other handlers pass the result on to tapItem().
    return Stage::instance() ? Stage::instance()->view() : nullptr;
}

// The index argument, or -1 with the error set.
int indexArgument(const QStringList &args, const QString &command, int count, QString &error)
{
    bool ok = false;
    // With no argument, or more than one, ok stays false, so a wrong count and a non-number such
    // as "abc" end in the same message.
    const int n = args.size() == 1 ? args.first().toInt(&ok) : -1;
    if (!ok || n < 0) {
        error = QStringLiteral("%1 takes one index, from 0").arg(command);
        return -1;
    }
    // With a count of 3 the valid indexes are 0 to 2; with a count of 0 every index is refused.
    if (n >= count) {
        error =
            QStringLiteral("%1: there is no entry %2 (%3 shown)").arg(command).arg(n).arg(count);
        return -1;
    }
    return n;
}

void infoTopic(const QStringList &args, const ScriptCommands::Done &done)
{
    InfoPanel *page = g_info;
    if (!page || !page->isOnStage())
        return done(QStringLiteral("the info page is not shown"));
    // The handler keeps its own list, so the index checked against its size stays valid for the
    // at() calls after the tap.
    const QList<InfoPanelLink *> links = page->links();
    QString error;
    const int n = indexArgument(args, QStringLiteral("info-topic"), int(links.size()), error);
    if (n < 0)
        return done(error);
    error = ScriptCommands::tapItem(view(), links.at(n), QStringLiteral("topic %1").arg(n));
    if (!error.isEmpty())
        return done(error);
    // The selection is read straight after the tap, without returning to the event loop, so the
    // page has to select the link while the tap is being handled.
    if (!links.at(n)->isSelected())
        return done(QStringLiteral("tapping topic %1 did not select it").arg(n));
    ScriptCommands::print(QStringLiteral("topic: %1").arg(links.at(n)->labelText()));
    done({});
}

void infoLink(const QStringList &args, const ScriptCommands::Done &done)
{
    InfoPanel *page = g_info;
    QGraphicsView *v = view();
    if (!page || !page->isOnStage() || !v)
        return done(QStringLiteral("the info page is not shown"));
    InfoCopyText *text = page->contentText();
    const auto links = text->links();
    QString error;
    const int n = indexArgument(args, QStringLiteral("info-link"), int(links.size()), error);
    if (n < 0)
        return done(error);
    // The link's rectangle is in the text item's coordinates. Its centre goes to scene coordinates
    // for the visibility test and from there to view pixels for the tap.
    const QPointF scenePos = text->mapToScene(links.at(n).second.center());
    const QPoint pos = v->mapFromScene(scenePos);
    // The visible window is fixed in page coordinates and is mapped to the scene so that both
    // sides of the test share one system. A link whose centre is outside it could not be tapped by
    // a finger, so the command fails.
    const QRectF viewport = page->mapRectToScene(QRectF(
        InfoPanel::TEXT_X, InfoPanel::TEXT_Y, InfoPanel::TEXT_WIDTH, InfoPanel::VIEWPORT_HEIGHT));
    if (!viewport.contains(scenePos))
        return done(QStringLiteral("link %1 lies outside the text's viewport").arg(n));
    ScriptCommands::print(QStringLiteral("link: %1").arg(links.at(n).first));
    ScriptCommands::tap(v, pos);
    done({});
}

void infoButton(const QStringList &args, const ScriptCommands::Done &done)
{
    InfoPanel *page = g_info;
    if (!page || !page->isOnStage())
        return done(QStringLiteral("the info page is not shown"));
    const QString which = args.value(0);
    // value(0) yields an empty string when there is no argument, which matches neither name; the
    // size test also refuses extra arguments.
    if (args.size() != 1 || (which != QLatin1String("update") && which != QLatin1String("scan")))
        return done(QStringLiteral("info-button takes update or scan"));
    InfoButton *button =
        which == QLatin1String("update") ? page->updateButton() : page->scanButton();
    done(ScriptCommands::tapItem(view(), button, QStringLiteral("the %1 button").arg(which)));
}

void switchCommand(const QStringList &args, const ScriptCommands::Done &done)
{
    InfoPanel *page = g_info;
    if (!page || !page->isOnStage())
        return done(QStringLiteral("the info page is not shown"));
    const QString name = args.value(0);
    const QString state = args.value(1);
    if (args.size() != 2 ||
        (name != QLatin1String("offline") && name != QLatin1String("pricing")) ||
        (state != QLatin1String("on") && state != QLatin1String("off")))
        return done(QStringLiteral("switch takes offline or pricing, then on or off"));
    // The names were checked above, so anything other than "offline" is "pricing" here.
    InfoSwitchRow *row = name == QLatin1String("offline") ? page->offlineRow() : page->pricingRow();
    if (!row->isVisible())
        return done(QStringLiteral("the %1 switch is not shown").arg(name));
    const bool on = state == QLatin1String("on");
    // A switch already in the wanted state is left alone, since a tap would flip it the wrong way;
    // the command still prints the state and succeeds.
    if (row->toggle()->selected() != on) {
        const QString error = ScriptCommands::tapItem(view(), row->toggle(),
                                                      QStringLiteral("the %1 switch").arg(name));
        if (!error.isEmpty())
            return done(error);
        // An accepted tap is not enough: the state is read again to confirm that the switch moved.
        if (row->toggle()->selected() != on)
            return done(QStringLiteral("the %1 switch did not change").arg(name));
    }
    ScriptCommands::print(QStringLiteral("switch: %1 %2").arg(name, state));
    done({});
}

void contactTap(const QStringList &args, const ScriptCommands::Done &done)
{
    ContactPanel *page = g_contact;
    if (!page || !page->isOnStage())
        return done(QStringLiteral("the contact page is not shown"));
    const QList<ContactPageLink *> entries = page->entries();
    QString error;
    const int n = indexArgument(args, QStringLiteral("contact-tap"), int(entries.size()), error);
    if (n < 0)
        return done(error);
    ContactPageLink *entry = entries.at(n);
    // An entry that cannot be opened is refused before anything is printed or tapped, and the
    // message carries its address.
    if (!entry->isOpenable())
        return done(
            QStringLiteral("entry %1 has a link that is not opened: %2").arg(n).arg(entry->url()));
    ScriptCommands::print(QStringLiteral("contact: %1").arg(entry->url()));
    done(ScriptCommands::tapItem(view(), entry, QStringLiteral("entry %1").arg(n)));
}

} // namespace

void setInfoPanel(InfoPanel *panel)
{
    g_info = panel;
}

void setContactPanel(ContactPanel *panel)
{
    g_contact = panel;
}

// The names given here are the ones scripts use, and the error texts in the handlers repeat them.
void registerCommands()
{
    ScriptCommands::add(QStringLiteral("info-topic"), infoTopic);
    ScriptCommands::add(QStringLiteral("info-link"), infoLink);
    ScriptCommands::add(QStringLiteral("info-button"), infoButton);
    ScriptCommands::add(QStringLiteral("switch"), switchCommand);
    ScriptCommands::add(QStringLiteral("contact-tap"), contactTap);
}

} // namespace InfoScript
