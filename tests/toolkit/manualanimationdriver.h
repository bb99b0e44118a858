#pragma once

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QVariantAnimation>
#include <algorithm>

// Drives Qt's animations (and so every Tween) by hand: advanceBy(ms) moves all running
// animations forward by exactly that much time, in display-sized steps, processing
// events between steps. Installed while it exists. Shared by the tests of every folder
// (include "toolkit/manualanimationdriver.h").
//
// Qt reads a driver's elapsed() as the time since the driver started, and falls back on
// the wall clock while it is stopped (it stops it whenever no animation runs). A
// never-ending animation keeps it running, so every step is a difference of manual times.
class ManualAnimationDriver : public QAnimationDriver
{
public:
    explicit ManualAnimationDriver(QObject *parent = nullptr) : QAnimationDriver(parent)
    {
        install();
        _keepAlive = new QVariantAnimation(this);
        _keepAlive->setStartValue(0.0);
        _keepAlive->setEndValue(1.0);
        _keepAlive->setDuration(1000);
        _keepAlive->setLoopCount(-1);
        _keepAlive->start();
        QCoreApplication::processEvents();
    }
    ~ManualAnimationDriver() override
    {
        _keepAlive->stop();
        uninstall();
    }

    void advanceBy(qint64 ms)
    {
        // Animations join on the next turn of the event loop; steps as a display would tick.
        QCoreApplication::processEvents();
        while (ms > 0) {
            const qint64 step = std::min<qint64>(ms, 16);
            _elapsed += step;
            ms -= step;
            advance();
            QCoreApplication::processEvents();
        }
    }
    qint64 elapsed() const override { return _elapsed; }

protected:
    void start() override
    {
        _elapsed = 0;
        QAnimationDriver::start();
    }

private:
    qint64 _elapsed = 0;
    QVariantAnimation *_keepAlive = nullptr;
};
