/*
 * Turns a data_file name into the file's bytes along one of three routes: refusal, a read on a
 * worker thread, or a network fetch. read() checks the name with contentPathOf(), resolves it and
 * picks the route by whether the address is a local file. Each route answers through the event
 * loop, so the caller can finish its own bookkeeping before the first answer comes. An error text
 * marks a failure, and an empty file counts as one.
 */
#include "catalogue/scanreferencereader.h"

#include "content/contentschema.h"
#include "platform/networkaccess.h"
#include "update/contentpath.h"
#include "update/localimageresolver.h"

#include <QFile>
#include <QFuture>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace ScanReferenceReader {

namespace {

// Either bytes or error is filled, never both.
struct Outcome
{
    QByteArray bytes;
    QString error;
};

// Runs on a worker thread and works only on its own copy of the path and its own file object.
Outcome readLocal(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, file.errorString()};
    // Checked before the file is loaded into memory. A file of exactly 16,777,216 bytes is still
    // taken.
    if (file.size() > MAX_BYTES)
        return {{}, QStringLiteral("larger than %1 bytes").arg(MAX_BYTES)};
    Outcome out;
    out.bytes = file.readAll();
    if (out.bytes.isEmpty())
        out.error = QStringLiteral("empty file");
    return out;
}

// Runs done later on the context's thread, unless context has gone by then.
void answerLater(QObject *context, Done done, Outcome outcome)
{
    QPointer<QObject> guard(context);
    QMetaObject::invokeMethod(
        context,
        [guard, done = std::move(done), outcome = std::move(outcome)] {
            if (guard)
                done(outcome.bytes, outcome.error);
        },
        Qt::QueuedConnection);
}

} // namespace

// "card\n.dat" becomes "card.dat" and is accepted, while ".card", "a/card" and a name of tabs
// alone give an empty path. The control characters go first, so the tests see the name that is
// used.
QString contentPathOf(const QString &dataFile)
{
    QString name = dataFile;
    name.remove(QLatin1Char('\n'));
    name.remove(QLatin1Char('\r'));
    name.remove(QLatin1Char('\t'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\')) || name.contains(QChar(u'\0')))
        return {};
    const QString path = ContentSchema::RECOGNITION_ROOT + name;
    // The finished path is checked once more as a whole, beyond the tests on the name.
    return ContentPath::staysInRoot(ContentPath::relative(path)) ? path : QString();
}

void read(const QString &dataFile, QObject *context, Done done)
{
    const QString path = contentPathOf(dataFile);
    if (path.isEmpty()) {
        answerLater(
            context, std::move(done),
            {{},
             QStringLiteral("\"%1\" is not a file name in the recognition folder").arg(dataFile)});
        return;
    }
    const QString address = LocalImageResolver::resolve(path);
    const QUrl url(address);
    if (url.isLocalFile()) {
        // The watcher reports through the event loop even when the read is already done,
        // and goes with context.
        auto *watcher = new QFutureWatcher<Outcome>(context);
        // Connected before setFuture(), so a read that finishes at once is not missed.
        QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                         [watcher, done = std::move(done)] {
                             // Deletion waits for the event loop, so the result can still be read
                             // from the watcher on the next line.
                             watcher->deleteLater();
                             const Outcome outcome = watcher->result();
                             done(outcome.bytes, outcome.error);
                         });
        watcher->setFuture(QtConcurrent::run(readLocal, url.toLocalFile()));
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(NETWORK_TIMEOUT_MS);
    QNetworkReply *reply = NetworkAccess::manager()->get(request);
    // Stops a reply as soon as more than the limit has arrived, without relying on a length
    // announced by the server. The abort ends it with an error, so it is answered as a failure
    // below.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply](qint64 received, qint64) {
                         if (received > MAX_BYTES)
                             reply->abort();
                     });
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, done = std::move(done)] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            done({}, NetworkAccess::failureText(reply));
            return;
        }
        const QByteArray bytes = reply->readAll();
        done(bytes, bytes.isEmpty() ? QStringLiteral("empty file") : QString());
    });
    // A context that goes first takes the reply with it.
    QObject::connect(context, &QObject::destroyed, reply, [reply] { reply->abort(); });
}

} // namespace ScanReferenceReader
