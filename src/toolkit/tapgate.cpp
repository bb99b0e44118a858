/*
 * Keeps one open flag and emits closed() only when it shuts.
 */
#include "toolkit/tapgate.h"

TapGate::TapGate(QObject *parent) : QObject(parent)
{}

void TapGate::setOpen(bool open)
{
    if (open == _open)
        return;
    _open = open;
    if (!open)
        emit closed();
}
