// The content server's reader of the app's comparison request: the form body as it
// arrives, its "data" variable and the device inventory inside, answered against a
// small content tree.
//
// The first byte of an input chooses how the rest reaches the server: as the whole
// form body, as the "data" variable, or as the inventory ("values") of an otherwise
// well-formed request, so that generated inputs reach every stage of the reading.

#include "contenttreecache.h"
#include "digestcache.h"
#include "fuzzsupport.h"
#include "inventorycomparison.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <string>

using FuzzSupport::require;

namespace {

// A content root with a few files in the folders a catalogue has; removed at exit.
struct Server
{
    QTemporaryDir dir;
    std::unique_ptr<ContentTreeCache> tree;
    DigestCache digests;
    std::unique_ptr<InventoryComparison> comparison;
};

Server &server()
{
    static Server s;
    static const bool ready = [] {
        require(s.dir.isValid());
        const QString root = s.dir.filePath(QStringLiteral("app/2014"));
        const struct
        {
            const char *path;
            const char *text;
        } files[] = {{"_database/orv-db.db", "SQLite format 3"},
                     {"images/play-1.jpg", "picture"},
                     {"images/play-2.png", "another picture"},
                     {"videos/tour.mp4", "video"},
                     {"pdfs/drawing.pdf", "%PDF-1.4"}};
        for (const auto &file : files) {
            const QString path = root + QLatin1Char('/') + QLatin1String(file.path);
            require(QDir().mkpath(path.section(QLatin1Char('/'), 0, -2)));
            QFile out(path);
            require(out.open(QIODevice::WriteOnly));
            out.write(file.text);
        }
        s.tree = std::make_unique<ContentTreeCache>(root.toStdString());
        s.comparison = std::make_unique<InventoryComparison>(*s.tree, s.digests);
        return true;
    }();
    Q_UNUSED(ready);
    return s;
}

std::string formValue(const QByteArray &value)
{
    return "data=" + QUrl::toPercentEncoding(QString::fromLatin1(value)).toStdString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::silenceQtMessages();
    Server &s = server();
    if (size == 0)
        return 0;
    const QByteArray rest = FuzzSupport::bytes(data + 1, size - 1);
    std::string body;
    switch (data[0] % 3) {
    case 0:
        body = rest.toStdString();
        break;
    case 1:
        body = formValue(rest);
        break;
    default:
        body = formValue(
            QByteArrayLiteral(R"({"action":"compare","basepath":"/app/2014/","values":)") + rest +
            '}');
        break;
    }

    const InventoryComparison::Reply reply = s.comparison->answer(body);
    if (reply.status != 200) {
        require(reply.status == 400 && !reply.body.empty());
        return 0;
    }
    // A reply the app can read: valid JSON with the four members it needs.
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(reply.body), &error);
    require(error.error == QJsonParseError::NoError && document.isObject());
    const QJsonObject object = document.object();
    require(object.value(QLatin1String("update")).isObject());
    require(object.value(QLatin1String("delete")).isObject());
    require(object.value(QLatin1String("size")).isDouble());
    require(object.value(QLatin1String("filecount")).isDouble());
    return 0;
}
