#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>

class ImageLoader;

// The decoded pictures of the long lists, at the size they are shown, shared by every
// list of the application and bounded by the memory they take: past the limit the
// pictures used longest ago go first.
//
// find() answers at once from what is kept. request() decodes off the UI thread, one
// decode per picture however many ask for it, and ends exactly once, later (never
// inside request()), with the picture or an error text, unless it is cancelled first.
// The receiver given with a request bounds its life: once the receiver is gone its
// answer is dropped. A decode that nobody waits for any more is dropped before it starts,
// so a list flung past thousands of tiles leaves no queue of stale work. Failures are not
// kept: asking again tries again.
//
// A picture is named by its resolved address, the part of it that is shown, in the
// picture's own pixels (a tile shows the top-left corner of its picture unscaled), and
// the size it is fitted into, if any (ImageLoader's maxSize: a tile that scales its
// picture); only that part, at that size, is decoded and kept.
class PictureCache : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const QImage &picture, const QString &error)>;
    using Ticket = quint64;

    // About 65 tile pictures: the tiles a list keeps and as many again.
    static constexpr qint64 DEFAULT_LIMIT_BYTES = 12LL * 1024 * 1024;

    explicit PictureCache(qint64 limitBytes = DEFAULT_LIMIT_BYTES, QObject *parent = nullptr);
    ~PictureCache() override;

    // The application's cache, made on first use; it lives as long as the application
    // object.
    static PictureCache *instance();

    QImage find(const QString &address, const QRect &part, const QSize &fitIn = QSize()) const;
    // A ticket that is never 0.
    Ticket request(const QString &address, const QRect &part, QObject *receiver, Done done,
                   const QSize &fitIn = QSize());
    void cancel(Ticket ticket);
    bool isPending(Ticket ticket) const { return _ticketKeys.contains(ticket); }

    // Forgets every picture kept (the content has changed); requests under way go on.
    void clear();

    qint64 limitBytes() const { return _pictures.maxCost(); }
    void setLimitBytes(qint64 bytes);
    qint64 keptBytes() const { return _pictures.totalCost(); }
    int keptCount() const { return int(_pictures.count()); }
    // Pictures being decoded or fetched.
    int decodingCount() const { return int(_pending.size()); }

private:
    struct Waiter
    {
        Ticket ticket;
        QPointer<QObject> receiver;
        Done done;
    };
    struct Pending
    {
        ImageLoader *loader = nullptr; // null: already kept, answered on the next turn
        QList<Waiter> waiters;
    };

    static QString keyOf(const QString &address, const QRect &part, const QSize &fitIn);
    void finish(const QString &key, const QImage &picture, const QString &error);

    QCache<QString, QImage> _pictures;
    QHash<QString, Pending> _pending;
    QHash<Ticket, QString> _ticketKeys;
    Ticket _lastTicket = 0;
};
