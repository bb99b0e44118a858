#pragma once

#include <QObject>
#include <QString>

// The database's event source (Database::getInstance()). opened() is the "open"
// announcement, sent each time a connection has been opened and normalised; listeners
// may then query. openFailed() tells that no usable database file could be opened;
// closed() that the file has been released after close(). openedReadOnly() comes just
// before opened() when storage could not take the database and the catalogue runs on a
// copy in memory; reason says what is wrong with storage, in the system's words.
class DatabaseNotifier : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void opened();
    void openFailed(const QString &reason);
    void openedReadOnly(const QString &reason);
    void closed();
};
