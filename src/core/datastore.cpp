/*
 * Keeps values and listeners in one process-wide store, reached through store(). A set first
 * compares the kinds of the old and new value, then stores, then sends events to the key's
 * listeners and the containers above them, all before it returns. Handlers may therefore call back
 * into the store, and the delivery code works on copies and guarded pointers for that reason.
 * There is no locking.
 */
#include "core/datastore.h"

#include "core/datastoreevent.h"
#include "core/logging.h"

#include <QCoreApplication>
#include <QGraphicsObject>
#include <QPointer>

namespace {
struct Store
{
    QHash<QString, QVariant> values;
    QHash<QString, QList<QPointer<QObject>>> listeners;
    // Holds raw addresses that are only compared, never followed.
    QSet<QObject *> watched; // objects whose destruction we listen for
};

Store &store()
{
    // Kept for the life of the process: its values can be large (the paging lists of a
    // whole catalogue), and freeing them one by one at exit only delays the exit.
    static Store *s = new Store;
    return *s;
}

void forget(QObject *object)
{
    Store &s = store();
    // QPointers are already null when destroyed() is emitted, so the null test is what finds the
    // dying object's entries. It also sweeps out other dead entries.
    for (auto it = s.listeners.begin(); it != s.listeners.end(); ++it)
        it->removeIf([object](const QPointer<QObject> &p) { return p.isNull() || p == object; });
    s.watched.remove(object);
}

void deliver(QObject *listener, const QString &name)
{
    // The containers above the listener hear it too (it bubbles). They are noted first:
    // a handler may destroy the listener, or a container.
    QList<QPointer<QObject>> containers;
    if (auto *item = qobject_cast<QGraphicsObject *>(listener)) {
        // Walks from the nearest parent to the topmost one. Plain graphics items are passed over,
        // since only a QGraphicsObject can receive the event.
        for (QGraphicsItem *up = item->parentItem(); up; up = up->parentItem()) {
            if (QGraphicsObject *container = up->toGraphicsObject())
                containers.append(container);
        }
    }
    DataStoreEvent event(name);
    QCoreApplication::sendEvent(listener, &event);
    for (const QPointer<QObject> &container : std::as_const(containers)) {
        if (!container)
            continue;
        // Each container gets an event of its own, so accepting or ignoring one does not affect
        // the next.
        DataStoreEvent bubbled(name);
        QCoreApplication::sendEvent(container, &bubbled);
    }
}

} // namespace

QEvent::Type DataStoreEvent::eventType()
{
    // Registered once and kept, because each call to registerEventType() hands out a new number.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

DataStore::Category DataStore::category(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return Category::Empty;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return Category::Boolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return Category::Number;
    case QMetaType::QString:
        return Category::Text;
    case QMetaType::QObjectStar:
        // A null object pointer counts as empty, so storing one clears the key.
        return value.value<QObject *>() ? Category::Object : Category::Empty;
    default:
        return Category::Object;
    }
}

bool DataStore::set(const QString &name, const QVariant &value)
{
    Store &s = store();
    const Category incoming = category(value);
    const Category held = category(s.values.value(name));
    // Clearing is accepted whatever the key holds, and a cleared key takes any kind. With 3 held,
    // "a" is refused but 4.5 is accepted, as both are numbers; after an invalid value is set, "a"
    // is accepted too.
    if (held != Category::Empty && incoming != Category::Empty && held != incoming) {
        qCInfo(lcCore) << "data store refused a value of another kind for" << name;
        return false;
    }
    if (incoming == Category::Empty)
        s.values.remove(name);
    else
        s.values.insert(name, value);

    // The value is in place before anyone is told, so a handler that calls get() reads the new
    // one.
    const auto found = s.listeners.constFind(name);
    if (found == s.listeners.cend())
        return true;
    // Copy: a handler may register or remove listeners while we deliver.
    const QList<QPointer<QObject>> targets = *found;
    // A listener added by a handler during this loop is not in the copy and first hears the next
    // set. One destroyed meanwhile reads as null and is skipped.
    for (const QPointer<QObject> &listener : targets) {
        if (listener)
            deliver(listener, name);
    }
    return true;
}

QVariant DataStore::get(const QString &name)
{
    return store().values.value(name);
}

void DataStore::addDataListener(QObject *object, const QString &data)
{
    if (!object)
        return;
    Store &s = store();
    auto &list = s.listeners[data];
    // Registering twice for the same key has no effect, so a listener is not notified twice for
    // one set.
    for (const QPointer<QObject> &p : std::as_const(list)) {
        if (p == object)
            return;
    }
    list.append(object);
    // One connection serves an object however many keys it listens to, since forget() goes through
    // them all.
    if (!s.watched.contains(object)) {
        s.watched.insert(object);
        QObject::connect(object, &QObject::destroyed, [object] { forget(object); });
    }
}

void DataStore::clear()
{
    Store &s = store();
    s.values.clear();
    // The watched set stays, because the destroyed() connections still exist. Emptying it would
    // connect an object a second time when it registers again.
    s.listeners.clear();
}

void DataStore::clearValues()
{
    store().values.clear();
}

int DataStore::listenerCount(const QString &name)
{
    int n = 0;
    for (const QPointer<QObject> &p : store().listeners.value(name))
        n += p ? 1 : 0;
    return n;
}

bool DataStore::getBool(const QString &name, bool fallback)
{
    const QVariant v = get(name);
    // No conversion between kinds: a stored number 1 gives the fallback, not true.
    return category(v) == Category::Boolean ? v.toBool() : fallback;
}

QString DataStore::getString(const QString &name)
{
    const QVariant v = get(name);
    return category(v) == Category::Text ? v.toString() : QString();
}

QVariantList DataStore::getList(const QString &name)
{
    return get(name).toList();
}

QVariantMap DataStore::getMap(const QString &name)
{
    return get(name).toMap();
}
