// The signals that ask the program to end (SIGTERM at logout or from kill,
// SIGINT from a terminal's Ctrl+C), turned into a call on the event loop:
// the handler itself only writes the signal number into a pipe.
#pragma once

#include <functional>

namespace vcl {

// Installs Handler for SIGTERM and SIGINT; it runs on the GUI thread from the
// event loop (also inside a modal dialog's loop), once per signal. The event
// loop's application object must exist. false when the pipe or the notifier
// cannot be had.
bool InstallTerminationHandler(std::function<void(int Signal)> Handler);
// Restores the default actions.
void RemoveTerminationHandler();

} // namespace vcl
