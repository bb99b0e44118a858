/*
 * Serves decoded pictures from a cost-limited cache and merges simultaneous requests for the same
 * picture. A request gets a ticket and joins the pending entry of its key; the first one creates
 * that entry and starts either a loader or, for a kept picture, a queued answer. Both lead to
 * finish(), which stores the picture and calls the waiters. A ticket stays in _ticketKeys until it
 * is answered or cancelled, and that decides whether its callback may still run.
 */
#include "toolkit/picturecache.h"

#include "platform/imageloader.h"
#include "platform/logging.h"
#include "toolkit/logging.h"

#include <QCoreApplication>

PictureCache::PictureCache(qint64 limitBytes, QObject *parent) : QObject(parent)
{
    _pictures.setMaxCost(std::max<qint64>(0, limitBytes));
}

PictureCache::~PictureCache()
{
    for (Pending &pending : _pending)
        ImageLoader::discard(pending.loader, this);
}

PictureCache *PictureCache::instance()
{
    // The guarded pointer turns null when the application object deletes the cache, so a later
    // call makes a new one instead of returning a dangling pointer.
    static QPointer<PictureCache> cache;
    if (!cache)
        cache = new PictureCache(DEFAULT_LIMIT_BYTES, QCoreApplication::instance());
    return cache;
}

// The top-left 120 by 90 of a.png fitted into 60 by 45 becomes "a.png#0,0,120x90@60x45". Differing
// parts or sizes of one address are thus separate entries, and a key is never empty.
QString PictureCache::keyOf(const QString &address, const QRect &part, const QSize &fitIn)
{
    QString key = address + QStringLiteral("#%1,%2,%3x%4")
                                .arg(part.x())
                                .arg(part.y())
                                .arg(part.width())
                                .arg(part.height());
    if (fitIn.isValid())
        key += QStringLiteral("@%1x%2").arg(fitIn.width()).arg(fitIn.height());
    return key;
}

QImage PictureCache::find(const QString &address, const QRect &part, const QSize &fitIn) const
{
    // QCache::object() marks the picture as used, which the const interface hides.
    auto &pictures = const_cast<QCache<QString, QImage> &>(_pictures);
    const QImage *picture = pictures.object(keyOf(address, part, fitIn));
    return picture ? *picture : QImage();
}

PictureCache::Ticket PictureCache::request(const QString &address, const QRect &part,
                                           QObject *receiver, Done done, const QSize &fitIn)
{
    CORVELLA_EXPECT(receiver && done, lcToolkit, 0);
    const QString key = keyOf(address, part, fitIn);
    // Counting up before use makes the first ticket 1, which leaves 0 free to mean no request.
    const Ticket ticket = ++_lastTicket;
    _ticketKeys.insert(ticket, key);

    auto it = _pending.find(key);
    if (it == _pending.end()) {
        it = _pending.insert(key, Pending{});
        if (const QImage *kept = _pictures.object(key)) {
            // Answered on the next turn, as every request is.
            const QImage picture = *kept;
            // The lambda holds its own copy of the picture, so the answer stands even if the cache
            // drops the entry before the next turn.
            QMetaObject::invokeMethod(
                this, [this, key, picture] { finish(key, picture, QString()); },
                Qt::QueuedConnection);
        } else {
            auto *loader = new ImageLoader(this);
            it->loader = loader;
            connect(loader, &ImageLoader::loaded, this,
                    [this, key](const QImage &image) { finish(key, image, QString()); });
            connect(loader, &ImageLoader::failed, this,
                    [this, key](const QString &error) { finish(key, QImage(), error); });
            // Small pictures that a screen of tiles waits for go before the large ones.
            loader->setPriority(1);
            loader->load(address, fitIn, part);
        }
    }
    it->waiters.append({ticket, receiver, std::move(done)});
    return ticket;
}

void PictureCache::cancel(Ticket ticket)
{
    const QString key = _ticketKeys.take(ticket);
    // An empty key means the ticket is unknown, already answered or already cancelled, so
    // cancelling twice does no harm.
    if (key.isEmpty())
        return;
    auto it = _pending.find(key);
    if (it == _pending.end())
        return;
    // Other waiters for the same picture keep the entry and its loader alive.
    it->waiters.removeIf([ticket](const Waiter &w) { return w.ticket == ticket; });
    if (!it->waiters.isEmpty())
        return;
    // Nobody waits for this picture any more: its decode need not run.
    ImageLoader::discard(it->loader, this);
    _pending.erase(it);
}

void PictureCache::finish(const QString &key, const QImage &picture, const QString &error)
{
    auto it = _pending.find(key);
    if (it == _pending.end())
        return; // every waiter cancelled meanwhile
    ImageLoader::discard(it->loader, this);
    // The waiters are moved out and the entry erased before any callback runs, so a callback that
    // requests the same key again gets a fresh entry and does not alter the list being walked.
    const QList<Waiter> waiters = std::move(it->waiters);
    _pending.erase(it);
    // The cost is the size in bytes. QCache deletes at once an object that costs more than the
    // whole limit, but the waiters still get their picture from the separate argument.
    if (!picture.isNull() && !_pictures.contains(key))
        _pictures.insert(key, new QImage(picture), picture.sizeInBytes());
    // The answers last: a receiver may ask for more pictures or cancel others from its
    // callback.
    for (const Waiter &waiter : waiters) {
        // Taking the ticket here also skips a waiter that an earlier callback in this loop has
        // cancelled.
        if (_ticketKeys.take(waiter.ticket).isEmpty() || !waiter.receiver)
            continue;
        waiter.done(picture, error);
    }
}

void PictureCache::clear()
{
    _pictures.clear();
}

void PictureCache::setLimitBytes(qint64 bytes)
{
    // Lowering the limit evicts the least recently used pictures immediately; a negative value
    // counts as 0.
    _pictures.setMaxCost(std::max<qint64>(0, bytes));
}
