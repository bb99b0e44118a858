/*
 * Turns the server's JSON answer into typed lists without touching the disk. parse() first checks
 * the required members and gives up at the first bad one. After that nothing rejects the whole
 * reply: an unusable entry is skipped or noted in refused. Database files, content files and
 * deletions are read in that order, the first two through fileOf(), which leaves checking the
 * names to its caller.
 */
#include "update/comparisonreply.h"

#include "update/contentpath.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QRegularExpression>

namespace {

// An object, or an empty array standing for one.
bool asObject(const QJsonValue &value, QJsonObject *out)
{
    if (value.isObject()) {
        *out = value.toObject();
        return true;
    }
    if (value.isArray() && value.toArray().isEmpty()) {
        *out = QJsonObject();
        return true;
    }
    // An absent member arrives here as an undefined value, so missing and wrong kind fail alike.
    return false;
}

bool isWholeNumber(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // The range is tested before the cast because converting a double that qint64 cannot hold
        // is undefined. 9.0e15 lies just below 2^53, so whole numbers up to it are exact. 12.5
        // fails since it comes back from the cast as 12.
        return d >= 0 && d <= 9.0e15 && d == double(qint64(d));
    }
    return false;
}

ComparisonReply::File fileOf(const QString &folder, const QString &name, const QJsonValue &value)
{
    ComparisonReply::File file{folder, name, -1, {}};
    // A value that is not an object reads as an empty one, so the file is still listed, with size
    // -1 and no digest.
    const QJsonObject details = value.toObject();
    if (isWholeNumber(details.value(QStringLiteral("size"))))
        file.size = qint64(details.value(QStringLiteral("size")).toDouble());
    // Anchored as a whole: "$" alone would also take a digest with a line feed after it.
    static const QRegularExpression hex(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-fA-F]{64}")));
    const QString sha = details.value(QStringLiteral("sha256")).toString();
    if (hex.match(sha).hasMatch())
        file.sha256 = sha.toLower().toLatin1();
    return file;
}

} // namespace

std::optional<ComparisonReply> ComparisonReply::parse(const QJsonObject &reply, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QJsonObject update, remove;
    if (!asObject(reply.value(QStringLiteral("update")), &update))
        return fail(QStringLiteral("the reply has no \"update\" object"));
    if (!asObject(reply.value(QStringLiteral("delete")), &remove))
        return fail(QStringLiteral("the reply has no \"delete\" object"));
    const QJsonValue size = reply.value(QStringLiteral("size"));
    const QJsonValue filecount = reply.value(QStringLiteral("filecount"));
    // The cap on filecount keeps the conversion to int below in range.
    if (!isWholeNumber(size) || !isWholeNumber(filecount) || filecount.toDouble() > 1.0e9)
        return fail(QStringLiteral("the reply has no whole \"size\" and \"filecount\""));

    ComparisonReply out;
    out.raw = reply;
    out.size = qint64(size.toDouble());
    out.filecount = int(filecount.toDouble());

    const QJsonValue database = update.value(DATABASE_FOLDER);
    out.databaseChanged = !(database.isString() && database.toString().isEmpty());
    // A text or an absent member gives no entries here, so databaseChanged can be true while
    // databaseFiles is empty.
    const QJsonObject databaseFiles = database.toObject();
    for (auto it = databaseFiles.begin(); it != databaseFiles.end(); ++it) {
        // This test comes first, so a name without a dot is dropped silently, while "../a.jpg"
        // goes on to be refused.
        if (!it.key().contains(QLatin1Char('.')))
            continue;
        if (!ContentPath::isPlainName(it.key())) {
            out.refused << DATABASE_FOLDER + QLatin1Char('/') + it.key();
            continue;
        }
        out.databaseFiles << fileOf(DATABASE_FOLDER, it.key(), it.value());
    }

    for (auto folder = update.begin(); folder != update.end(); ++folder) {
        if (folder.key() == DATABASE_FOLDER)
            continue;
        const QJsonObject names = folder.value().toObject();
        // In a folder with a bad name each dotted file is refused on its own; if it has none, the
        // folder leaves no trace.
        const bool folderOk = ContentPath::isPlainName(folder.key());
        for (auto it = names.begin(); it != names.end(); ++it) {
            if (!it.key().contains(QLatin1Char('.')))
                continue;
            if (!folderOk || !ContentPath::isPlainName(it.key())) {
                out.refused << folder.key() + QLatin1Char('/') + it.key();
                continue;
            }
            out.files << fileOf(folder.key(), it.key(), it.value());
        }
    }

    for (auto folder = remove.begin(); folder != remove.end(); ++folder) {
        const QJsonArray names = folder.value().toArray();
        // "_database" passes as a plain name, so it needs its own test here.
        const bool folderOk =
            ContentPath::isPlainName(folder.key()) && folder.key() != DATABASE_FOLDER;
        for (const QJsonValue &name : names) {
            // An entry that is not text becomes an empty name, which isPlainName() refuses. Unlike
            // downloads, deletions need no dot in the name.
            const QString file = name.toString();
            if (!folderOk || !ContentPath::isPlainName(file)) {
                out.refused << folder.key() + QLatin1Char('/') + file;
                continue;
            }
            out.deletions << File{folder.key(), file, -1, {}};
        }
    }
    return out;
}
