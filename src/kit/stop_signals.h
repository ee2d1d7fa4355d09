// SIGINT, SIGTERM and SIGHUP ask the run to stop the way closing the window
// does: ProcessMessage reports the window closed, so every loop ends through
// the engine's normal exit (system data written, temporary folder removed)
// instead of the process dying where it stands.
#pragma once

namespace kit {

// Installs the handlers; call before the kit starts, so SDL leaves SIGINT
// and SIGTERM to them.
void catch_stop_signals();
// The signal that asked the run to stop, or 0.
int stop_signal();

}  // namespace kit
