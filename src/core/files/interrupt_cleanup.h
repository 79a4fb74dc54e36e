// Removing an unfinished temporary file when the program is interrupted (Ctrl+C, a request to
// terminate) while it writes: the target is untouched, and no hidden file of hundreds of MB
// stays behind. The program still ends as the interruption asks.
#pragma once

#include <string>

// Installs the handlers once (later calls do nothing). An interruption the program was told to
// ignore when it started stays ignored. POSIX: every signal that ends a program by default and
// that a program may catch (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2,
// SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU); each removes the registered file and then ends the
// program by the same signal, so that the exit status is the signal's. SIGXFSZ (a file size
// limit, ulimit -f) is ignored, so that the write that passes the limit fails with a message.
// Other systems get their handler here too.
void install_interrupt_cleanup();

// The one file to remove when an interruption comes; a later call replaces the earlier path.
// The path is copied into fixed storage, so a handler can use it without allocating; a path
// longer than that storage is not registered (the file then stays, as after a hard kill).
void register_interrupt_cleanup(const std::string& path);
#ifndef _WIN32
// The same for a name in a folder opened as `directory`: removed by the folder's handle, so
// also after the folder was renamed.
void register_interrupt_cleanup_at(int directory, const std::string& name);
#endif
// From now on nothing is removed (the file was renamed into place or removed already).
void clear_interrupt_cleanup();
