#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <optional>

// The inventory of a content tree that the device sends the server to compare: folder
// name -> file name -> date text. A date text is local time "yyyy-MM-dd HH:mm:ss" with
// the seconds always "00", for example "2016-03-11 00:00:00".
namespace ContentInventory {

using Folder = QMap<QString, QString>;
using Inventory = QMap<QString, Folder>;

struct ListingOptions
{
    // On Android every file carries defaultDate; elsewhere the latest of its creation
    // time, its last modification time and fixedDate().
    bool android = false;
    QDateTime defaultDate;
};

// 11 March 2016 00:00 local time, the date of the packaged content.
QDateTime fixedDate();
QString dateText(const QDateTime &time);

// Lists the content root (".../app/2014") into inventory, on top of what it holds: a
// listed file replaces the entry of the same folder and file. Every folder met gets an
// entry, a folder nested deeper is recorded under its own name, and files lying in the
// root itself and hidden entries (temporary files of downloads) are not recorded.
void list(const QString &root, const ListingOptions &options, Inventory &inventory);

// The inventory as a compact JSON object, and back (nullopt when the text is not one).
QByteArray toJson(const Inventory &inventory);
std::optional<Inventory> fromJson(const QByteArray &json);

} // namespace ContentInventory
