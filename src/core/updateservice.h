#pragma once

#include <QObject>

class DisplayObject;

// What the shell and the screens ask of the content updater: where to announce its
// events and when to consider a check. The default does nothing; the update manager
// installs itself with setInstance().
class UpdateService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    static UpdateService *instance();
    static void setInstance(UpdateService *service);

    virtual void setStage(DisplayObject *topLayer) { Q_UNUSED(topLayer); }
    virtual void checkForUpdate(bool force) { Q_UNUSED(force); }
};
