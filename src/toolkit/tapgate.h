#pragma once

#include <QObject>

// One switch for the taps of many tiles. A list that moves turns its tiles' taps off and
// on again by flipping its gate, whatever the number of tiles: each tile's TapHandler
// asks the gate at every press, and only a tile with a press under way hears that the
// gate has closed (its tap is then dropped).
class TapGate : public QObject
{
    Q_OBJECT
public:
    explicit TapGate(QObject *parent = nullptr);

    bool isOpen() const { return _open; }
    void setOpen(bool open);

signals:
    void closed();

private:
    bool _open = true;
};
