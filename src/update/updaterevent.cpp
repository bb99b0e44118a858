/*
 * Creates the shared event target on the first call, then returns it.
 */
#include "update/updaterevent.h"

UpdaterEvent *UpdaterEvent::target()
{
    static UpdaterEvent *events = new UpdaterEvent;
    return events;
}
