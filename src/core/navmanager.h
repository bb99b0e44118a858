#pragma once

class StateMachine;

// Holder of the one global navigation state machine and the BACK_ACTIVE flag (true
// while a change started by the back action is under way).
class NavManager
{
public:
    static StateMachine *STATE_MACHINE();
    static inline bool BACK_ACTIVE = false;

    // Replaces the machine with a fresh one (tests start each case from no state).
    static void reset();
};
