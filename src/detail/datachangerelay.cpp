/*
 * Subscribes itself to a set of store keys and turns each store event it receives into a changed()
 * signal naming the variable.
 */
#include "detail/datachangerelay.h"

#include "core/datastore.h"
#include "core/datastoreevent.h"

DataChangeRelay::DataChangeRelay(const QStringList &keys, QObject *parent) : QObject(parent)
{
    for (const QString &key : keys)
        DataStore::addDataListener(this, key);
}

bool DataChangeRelay::event(QEvent *event)
{
    if (DataStoreEvent::is(event)) {
        emit changed(static_cast<DataStoreEvent *>(event)->variable());
        return true;
    }
    return QObject::event(event);
}
