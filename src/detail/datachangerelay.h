#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Listens to data-store keys on behalf of a display object and passes each change on as
// changed(variable). Being no display object itself, it hears each set exactly once: a
// screen that uses one is not also told again by notifications bubbling up from listeners
// among its own children.
class DataChangeRelay : public QObject
{
    Q_OBJECT
public:
    explicit DataChangeRelay(const QStringList &keys, QObject *parent = nullptr);

signals:
    void changed(const QString &variable);

protected:
    bool event(QEvent *event) override;
};
