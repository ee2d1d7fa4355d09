#pragma once
// The reset registry sits below every other folder: the kit, the platform
// and the engine each register how their words go back to their start
// values, and reset_engine_state runs every registered reset in order.

using StateResetFn = void (*)();

// Called at static init; returns true so it can initialise a namespace-scope
// flag.
bool register_state_reset(StateResetFn fn);

// Puts every subsystem's state back to its start values.
void reset_engine_state();
