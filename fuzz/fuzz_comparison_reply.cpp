// The app's reader of the server's comparison reply: the JSON body as the network
// delivers it, then the checked list of downloads and removals.

#include "fuzzsupport.h"
#include "update/comparisonreply.h"
#include "update/contentpath.h"

#include <QJsonDocument>
#include <QJsonParseError>

using FuzzSupport::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::silenceQtMessages();
    QJsonParseError parseError{};
    const QJsonDocument document =
        QJsonDocument::fromJson(FuzzSupport::bytes(data, size), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return 0;
    QString error;
    const std::optional<ComparisonReply> reply = ComparisonReply::parse(document.object(), &error);
    if (!reply) {
        require(!error.isEmpty());
        return 0;
    }
    // Whatever the server says, every name the app will turn into a path is plain and
    // the database is never removed.
    const auto checkFiles = [](const QList<ComparisonReply::File> &files) {
        for (const ComparisonReply::File &file : files) {
            require(ContentPath::isPlainName(file.folder));
            require(ContentPath::isPlainName(file.name));
            require(file.sha256.isEmpty() || file.sha256.size() == 64);
        }
    };
    checkFiles(reply->files);
    checkFiles(reply->databaseFiles);
    checkFiles(reply->deletions);
    for (const ComparisonReply::File &file : reply->deletions)
        require(file.folder != ComparisonReply::DATABASE_FOLDER);
    require(reply->size >= 0 && reply->filecount >= 0);
    return 0;
}
