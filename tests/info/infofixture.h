#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QVariant>

class QGraphicsItem;
class QGraphicsView;
class TestSandbox;

// A row of the info table as stored: the topic as HTML, the copy entity-encoded.
struct InfoRow
{
    QString topic;
    QString copy;
};

// A row of the contact table; the position is written as given (a number, or a text).
struct ContactRow
{
    QString label;
    QString url;
    QVariant sortOrder;
};

// The drawer pages' tables, and taps through a view as a finger gives them.
namespace InfoFixture {

// SQL that makes the info and contact tables with these rows, in this order.
QString tables(const QList<InfoRow> &info, const QList<ContactRow> &contacts);
// Writes the sandbox's packaged database with only these tables.
void writeDatabase(const TestSandbox &sandbox, const QList<InfoRow> &info,
                   const QList<ContactRow> &contacts = {});

// HTML as the info table stores it: markup written with entities.
QString encoded(const QString &html);

// A paragraph long enough to run to about that many lines of the info text.
QString longCopy(int paragraphs);

// Taps the centre of the item through the view; fails the test when the tap is taken by
// something else.
bool tap(QGraphicsView *view, QGraphicsItem *item);

} // namespace InfoFixture
