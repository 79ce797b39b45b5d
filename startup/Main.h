#pragma once

#include <string>

class InstanceSocket;
class QWidget;

// The program's start: the single-instance rule, the application folder, the
// settings folder, the status store and the main window. Returns the process's
// exit status once the main window has closed (0 at once when another instance
// of the same user runs). With options (CommandLine) it answers or runs a saved
// setting without a window and returns the command's exit status.
int Main(int argc, char** argv);

// Releases the status store and ends the program: the event loop stops as soon
// as the handler that called it returns. Before the event loop runs it ends the
// process at once with status 0.
void QuitProgram();

// The lock that tells a running instance: a file in the user's runtime folder
// ($XDG_RUNTIME_DIR, else the temporary folder) named after the user, held with
// an exclusive advisory lock for the life of the process.
std::string InstanceLockPath();
// True when this process now holds the lock; false when another process does.
// A lock file that cannot be opened at all (foreign owner, unwritable folder)
// never keeps the program from starting.
bool AcquireInstanceLock();

// The socket beside the lock by which a second start asks the running
// instance to show itself.
std::string InstanceSocketPath();
// Listens on `channel` (already listening) for the knock of a second start
// and then brings `window` to the front, restored when minimised. Watches
// for the life of the window.
void WatchSecondStarts(InstanceSocket& channel, QWidget* window);
