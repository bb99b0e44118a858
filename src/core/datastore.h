#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

// The application's one shared, observable key/value store.
//
// A value is empty (never set, or set to an invalid QVariant or a null object) or of
// one of four categories: boolean, number, text, object (maps, lists, object
// references). A key that holds a non-empty value refuses a non-empty value of another
// category (logged, nobody notified). Every accepted set notifies the key's listeners
// synchronously with a DataStoreEvent sent to the listener itself, even when the value
// did not change. A listener that is destroyed leaves the store on its own.
class DataStore
{
public:
    enum class Category { Empty, Boolean, Number, Text, Object };

    static bool set(const QString &name, const QVariant &value);
    static QVariant get(const QString &name);
    static void addDataListener(QObject *object, const QString &data);
    static void clear();
    // Drops every value and keeps every listener; nobody is notified.
    static void clearValues();

    static bool isEmpty(const QVariant &value) { return category(value) == Category::Empty; }
    static Category category(const QVariant &value);
    static int listenerCount(const QString &name);

    // Convenience readers: an empty or mistyped value reads as the fallback.
    static bool getBool(const QString &name, bool fallback = false);
    static QString getString(const QString &name);
    static QVariantList getList(const QString &name);
    static QVariantMap getMap(const QString &name);
};
