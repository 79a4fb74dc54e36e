// Removing an unfinished temporary file when the program is interrupted (Ctrl+C, a request to
// terminate) while it writes: the target is untouched, and no hidden file of hundreds of MB
// stays behind. The program still ends as the interruption asks.
#pragma once

#include <string>

// Installs the handlers once (later calls do nothing). An interruption the program was told to
// ignore when it started stays ignored. POSIX: SIGINT, SIGTERM and SIGHUP; each removes the
// registered file and then ends the program by the same signal, so that the exit status is
// the signal's. Other systems get their handler here too.
void install_interrupt_cleanup();

// The one file to remove when an interruption comes; a later call replaces the earlier path.
// The path is copied into fixed storage, so a handler can use it without allocating; a path
// longer than that storage is not registered (the file then stays, as after a hard kill).
void register_interrupt_cleanup(const std::string& path);
// From now on nothing is removed (the file was renamed into place or removed already).
void clear_interrupt_cleanup();
