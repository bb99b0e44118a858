/*
 * Turns the rows of the contact table into a column of tappable entries and passes their taps on.
 * The first addedToStage and later database updates lead to reload(), whose answer goes to
 * buildEntries(); that deletes the old entries and wires each new one to openEntry(). The counter
 * _query, shared by reload() and its callback, decides which answer may build.
 */
#include "info/contactpanel.h"

#include "analytics/trackingpoints.h"
#include "content/database.h"
#include "info/contactpagelink.h"
#include "info/infostyle.h"
#include "info/logging.h"
#include "info/pagetitle.h"
#include "platform/systemservices.h"
#include "toolkit/vbox.h"
#include "update/updaterevent.h"

#include <QVariantMap>

ContactPanel::ContactPanel(QGraphicsItem *parent) : DisplayObject(parent)
{
    _title = new PageTitle(tr("Contact"), this);
    _title->setPos(InfoStyle::MARGIN, InfoStyle::TITLE_TOP);

    _vBox = new VBox(this);
    _vBox->setGap(LIST_GAP);
    _vBox->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _vBox->setWidth(InfoStyle::PAGE_WIDTH - 2 * InfoStyle::MARGIN);
    // AlignVCenter centres the entries within this height: the box starts at 110 and ends 20 above
    // the page's lower edge.
    _vBox->setHeight(InfoStyle::PAGE_HEIGHT - LIST_TOP - 20);
    _vBox->setPos(InfoStyle::MARGIN, LIST_TOP);

    connect(UpdaterEvent::target(), &UpdaterEvent::raised, this, &ContactPanel::handleUpdateEvents);
    connect(this, &DisplayObject::addedToStage, this, &ContactPanel::onAddedToStage);
}

QRectF ContactPanel::boundingRect() const
{
    return QRectF(0, 0, InfoStyle::PAGE_WIDTH, InfoStyle::PAGE_HEIGHT);
}

void ContactPanel::onAddedToStage()
{
    if (_initialized)
        return;
    _initialized = true;
    reload();
}

void ContactPanel::handleUpdateEvents(const QString &type)
{
    // Before the first showing an update needs no query, as the load still to come reads the new
    // rows.
    if (_initialized && type == UpdaterEvent::DATABASE_UPDATE)
        reload();
}

void ContactPanel::reload()
{
    // With two reloads in a row the first holds 1 while _query is already 2, so its answer is
    // dropped and only the second builds.
    const quint64 query = ++_query;
    Database::executeSQL(
        CONTACT_QUERY,
        [this, query](const SQLResult &result) {
            if (query == _query)
                buildEntries(result.rows());
        },
        [](const SQLError &error) {
            qCWarning(lcInfo).noquote() << "contact query failed:" << error.toString();
        },
        {}, this);
}

void ContactPanel::buildEntries(const QVariantList &rows)
{
    for (QGraphicsItem *entry : _vBox->removeAllChildren())
        delete entry;
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        auto *entry = new ContactPageLink(row.value(QStringLiteral("label")).toString(),
                                          row.value(QStringLiteral("url")).toString());
        // The connection ends when the entry is deleted, so a rebuild leaves no call behind with
        // an old pointer.
        connect(entry, &ContactPageLink::clicked, this, [this, entry] { openEntry(entry); });
        _vBox->addChild(entry);
    }
    _vBox->layout();
    _loaded = true;
    emit entriesBuilt(int(rows.size()));
}

void ContactPanel::openEntry(ContactPageLink *entry)
{
    if (!entry)
        return;
    if (!entry->isOpenable()) {
        qCWarning(lcInfo).noquote() << "contact link not opened:" << entry->url();
        return;
    }
    // Reported before the link is opened, so a tap counts even when the system refuses the
    // address.
    TrackingPoints::contactLinkTapped(entry->label());
    if (!SystemServices::instance()->openUrl(entry->url().trimmed()))
        qCWarning(lcInfo).noquote() << "contact link not opened:" << entry->url();
}

QList<ContactPageLink *> ContactPanel::entries() const
{
    QList<ContactPageLink *> list;
    for (QGraphicsItem *child : _vBox->children()) {
        if (auto *entry = qobject_cast<ContactPageLink *>(child->toGraphicsObject()))
            list.append(entry);
    }
    return list;
}
