/*
 * Creates the state machine on first request and returns that one until reset() deletes it, which
 * leaves earlier pointers dangling.
 */
#include "core/navmanager.h"

#include "platform/statemachine.h"

namespace {
StateMachine *g_machine = nullptr;
}

StateMachine *NavManager::STATE_MACHINE()
{
    if (!g_machine)
        g_machine = new StateMachine;
    return g_machine;
}

void NavManager::reset()
{
    delete g_machine;
    g_machine = nullptr;
    BACK_ACTIVE = false;
}
