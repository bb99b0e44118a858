#pragma once

#include <QEvent>
#include <QString>

// "data_changed": delivered by DataStore to each listener of a key when the key is set.
// For listeners inside the display tree the event bubbles: every display container
// above the listener receives it too, so handlers check variable().
class DataStoreEvent : public QEvent
{
public:
    static inline const QString DATA_CHANGED = QStringLiteral("data_changed");

    explicit DataStoreEvent(const QString &variable) : QEvent(eventType()), _variable(variable) {}

    static QEvent::Type eventType();
    static bool is(const QEvent *event) { return event && event->type() == eventType(); }

    QString variable() const { return _variable; }

private:
    QString _variable;
};
