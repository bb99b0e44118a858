#pragma once

#include <QObject>
#include <functional>

class OneShotTimer;

// The one source of time for the application: wall-clock milliseconds and one-shot
// timers. Tests switch it to manual mode and move time forward with advance(); timers
// that fall due then fire in order of their due time, on the calling thread.
class Clock
{
public:
    static qint64 now();

    // Runs fn once after ms milliseconds unless context is destroyed first.
    static void singleShot(int ms, QObject *context, std::function<void()> fn);

    static void setManual(qint64 startMs);
    static void setAutomatic();
    static bool isManual();
    static void advance(qint64 ms);

private:
    friend class OneShotTimer;
    static void registerTimer(OneShotTimer *timer);
    static void unregisterTimer(OneShotTimer *timer);
};

// A restartable one-shot timer that follows the Clock (real or manual time).
class OneShotTimer : public QObject
{
    Q_OBJECT
public:
    explicit OneShotTimer(QObject *parent = nullptr);
    ~OneShotTimer() override;

    void start(int ms);
    void stop();
    bool isActive() const { return _active; }
    qint64 dueAt() const { return _dueAt; }

signals:
    void timeout();

private:
    friend class Clock;
    void fire();

    class QTimer *_timer = nullptr;
    bool _active = false;
    qint64 _dueAt = 0;
};
