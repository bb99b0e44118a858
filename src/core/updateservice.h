#pragma once

#include <QObject>
#include <functional>

class DisplayObject;

// What the shell and the screens ask of the content updater: where to announce its
// events and when to consider a check. The default does nothing. The application names
// the real updater with setFactory(), so that it is created when the shell first asks for
// it (once the shared settings it reads are in place); tests install their own with
// setInstance().
class UpdateService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The installed service, else the factory's (made on the first call), else the
    // stand-in that does nothing.
    static UpdateService *instance();
    static void setInstance(UpdateService *service);
    static void setFactory(std::function<UpdateService *()> factory);

    virtual void setStage(DisplayObject *topLayer) { Q_UNUSED(topLayer); }
    virtual void checkForUpdate(bool force) { Q_UNUSED(force); }
};
