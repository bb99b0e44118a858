#pragma once

#include <QObject>
#include <QPointer>

class QElapsedTimer;
class QWidget;

// For the script commands that time what the user sees: the reading of a clock when the
// next paint of the display's view has ended. watch() after the change that is to be
// drawn; ms() is -1 until that paint has ended (and after reset()).
class NextPaintTimer : public QObject
{
public:
    explicit NextPaintTimer(QObject *parent = nullptr) : QObject(parent) {}

    // Watches the view's next paint (once; a second call while watching changes nothing).
    void watch(const QElapsedTimer *clock);
    double ms() const { return _ms; }
    void reset() { _ms = -1; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> _viewport;
    const QElapsedTimer *_clock = nullptr;
    double _ms = -1;
    bool _inside = false;
};
