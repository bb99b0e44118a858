#pragma once

#include <QImage>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>

// Loads one picture at a time from a resolved address: a file URL, a native path or an
// http(s) URL. Reading and decoding run on a worker thread; the result arrives on the
// loader's thread as exactly one loaded() or failed() per load. A new load() or
// cancel() replaces the load under way, whose result is then never delivered, so a
// screen that moves on quickly only ever sees its latest picture. A load replaced before
// its turn on a worker thread is never read or decoded: a list flung past hundreds of
// pictures leaves no queue of stale work behind.
//
// Decoding goes through ImageDecoder, so a picture is only ever decoded at the size
// asked for, and one too large to decode safely arrives through loaded() as a
// placeholder of the size it would have been shown at, with isRefused() set and the
// reason in errorString().
class ImageLoader : public QObject
{
    Q_OBJECT
public:
    explicit ImageLoader(QObject *parent = nullptr);
    ~ImageLoader() override;

    // With a valid clip only that part of the picture (in the picture's own pixels, cut
    // to the picture) is decoded; the rest is never held in memory. With a valid maxSize
    // the picture (or its clipped part) is decoded to fit inside it, keeping its aspect
    // ratio and never enlarged.
    void load(const QString &address, const QSize &maxSize = QSize(), const QRect &clip = QRect());
    void cancel();

    // Loads of a higher priority start first when the worker threads are busy (default
    // 0); a list's small pictures go before large ones so that its screen fills first.
    void setPriority(int priority) { _priority = priority; }
    int priority() const { return _priority; }

    bool isLoading() const { return _loading; }
    QString address() const { return _address; }
    QImage image() const { return _image; }
    QString errorString() const { return _errorString; }
    // The last picture delivered is the placeholder of a refused one.
    bool isRefused() const { return _refused; }

    // Stall time-out of network transfers (default 30000 ms).
    static void setNetworkTimeout(int ms);

    // Gives up a loader made for a single load: the pointer is cleared first; receiver
    // hears nothing more from it, and it is cancelled and deleted on the next turn of the
    // event loop, so it may be the sender of the signal being handled. Nothing when null.
    static void discard(ImageLoader *&loader, const QObject *receiver);

signals:
    void loaded(const QImage &image);
    void failed(const QString &error);

private:
    void decodeInBackground(quint64 generation, const QString &path, const QByteArray &data);
    void dropPending();
    void finish(quint64 generation, const QImage &image, const QString &error,
                bool refused = false);
    void dropReply();

    quint64 _generation = 0;
    bool _loading = false;
    bool _refused = false;
    QString _address;
    QSize _maxSize;
    QRect _clip;
    int _priority = 0;
    // Raised when the load waiting on a worker thread is no longer wanted.
    std::shared_ptr<std::atomic_bool> _abandoned;
    QImage _image;
    QString _errorString;
    QPointer<QNetworkReply> _reply;
};
