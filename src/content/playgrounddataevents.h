#pragma once

#include <QObject>
#include <QString>

// What the current playground record reports besides the data-store key: a load that
// could not complete (no such design, no 'Default' media row, a failing query). One
// instance for the run, PlaygroundData::events(). A successful load is announced by
// the data-store key current_playground_data alone.
class PlaygroundDataEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // Emitted once for a load that ended without a record; isLoading() is false again
    // and the previous record, if any, is still current.
    void loadFailed(const QString &designId, const QString &errorText);
};
