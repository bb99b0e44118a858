#pragma once

#include "platform/displayobject.h"

#include <QList>
#include <QString>
#include <QVariantList>

class ContactPageLink;
class PageTitle;
class VBox;

// The contact page of the drawer: one entry per row of the "contact" table, ordered by
// sort_order as a number (rows with equal positions keep their stored order), right-
// aligned in a column centred in the page, 40 points apart. A tap on an entry reports
// it to analytics and then hands its link to the system (SystemServices, which opens only
// http, https, mailto and tel addresses).
//
// The page loads the first time it is shown and reloads after every "database_update"
// from then on, shown or not. A failed query keeps the entries shown; an empty table
// leaves the page empty.
class ContactPanel : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr int LIST_TOP = 110;
    static constexpr int LIST_GAP = 40;
    static inline const QString CONTACT_QUERY =
        QStringLiteral("SELECT * FROM contact ORDER BY CAST(sort_order AS REAL), id");

    explicit ContactPanel(QGraphicsItem *parent = nullptr);

    void reload();
    void handleUpdateEvents(const QString &type);
    // Replaces every entry with those of the rows, in the order given.
    void buildEntries(const QVariantList &rows);
    // What a tap on an entry does.
    void openEntry(ContactPageLink *entry);

    bool isLoaded() const { return _loaded; }
    QList<ContactPageLink *> entries() const;
    VBox *list() const { return _vBox; }

    QRectF boundingRect() const override;

signals:
    void entriesBuilt(int count);

private:
    void onAddedToStage();

    PageTitle *_title = nullptr;
    VBox *_vBox = nullptr;
    bool _initialized = false;
    bool _loaded = false;
    quint64 _query = 0;
};
