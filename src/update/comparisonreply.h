#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The server's answer to the comparison request, read and checked: which files to
// fetch, which to remove, the total size and the file count.
//
// Names become paths, so only plain names are taken (see ContentPath::isPlainName);
// others are left out and listed in refused. File names without a "." are left out of
// the downloads as they always were. Nothing under "_database" is ever removed.
struct ComparisonReply
{
    struct File
    {
        QString folder;
        QString name;
        qint64 size = -1;  // -1 when the reply does not say
        QByteArray sha256; // lower-case hex, empty when the reply does not say
    };

    // "update"."_database" is anything but the empty text (an absent member counts).
    bool databaseChanged = false;
    QList<File> databaseFiles; // the names listed under "_database"
    QList<File> files;         // content files, folder by folder in the reply's order
    QList<File> deletions;
    qint64 size = 0;
    int filecount = 0;
    QStringList refused;
    QJsonObject raw;

    // Nullopt, with the reason in error, when the reply lacks "update", "delete", "size"
    // or "filecount" or they are not of their kind. An empty array stands for an empty
    // object, as servers written in PHP send it.
    static std::optional<ComparisonReply> parse(const QJsonObject &reply, QString *error);

    static inline const QString DATABASE_FOLDER = QStringLiteral("_database");
};
