// The handlers run with the program stopped anywhere, so they touch only a fixed buffer and a
// flag and call only functions that are safe there (unlink, sigaction, raise).
#include "files/interrupt_cleanup.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr std::size_t path_room = 4096;
#ifdef _WIN32
// Windows names files in UTF-16: the path is turned into it when it is registered.
wchar_t cleanup_path[path_room];
#else
char cleanup_path[path_room];
#endif
// Set only while cleanup_path holds a whole path; cleared before the path is changed.
volatile std::sig_atomic_t cleanup_armed = 0;
#ifndef _WIN32
// The folder that cleanup_path is relative to, or AT_FDCWD for a path.
volatile std::sig_atomic_t cleanup_directory = AT_FDCWD;
#endif

void remove_registered_file() {
  if (cleanup_armed != 0) {
#ifndef _WIN32
    ::unlinkat(cleanup_directory, cleanup_path, 0);
#else
    ::DeleteFileW(cleanup_path);
#endif
    cleanup_armed = 0;
  }
}

#ifdef _WIN32
// Ctrl+C, Ctrl+Break and closing the console window. Windows runs the handler on a thread of
// its own; the temporary file was opened with leave to delete it, so it goes even while the
// main thread still writes to it. Returning FALSE lets the default handler end the program.
BOOL WINAPI on_console_event(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    remove_registered_file();
  }
  return FALSE;
}
#else
// The catchable signals whose default action ends the program.
constexpr int cleanup_signals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGPIPE, SIGUSR1,
                                   SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};

extern "C" void on_interrupt(int signal_number) {
  remove_registered_file();
  // The default action ends the program as the signal asks (status 128 + number in a shell).
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
}
#endif

}  // namespace

void install_interrupt_cleanup() {
  static bool installed = false;
  if (installed) return;
  installed = true;
#ifdef _WIN32
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
#else
  for (const int signal_number : cleanup_signals) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0) continue;
    if (current.sa_handler == SIG_IGN) continue;  // e.g. started with nohup
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    for (const int other : cleanup_signals) sigaddset(&action.sa_mask, other);
    sigaction(signal_number, &action, nullptr);
  }
  // Past a file size limit a write then fails with EFBIG ("File too large"), which the save
  // reports, instead of the program ending without a word.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
#endif
}

void register_interrupt_cleanup(const std::string& path) {
  cleanup_armed = 0;
  if (path.size() >= path_room) return;
#ifdef _WIN32
  // The closing NUL is converted too (length -1); a UTF-16 path never needs more units than
  // the UTF-8 one has bytes.
  if (::MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, cleanup_path, path_room) == 0) return;
#else
  std::memcpy(cleanup_path, path.c_str(), path.size() + 1);
  cleanup_directory = AT_FDCWD;
#endif
  cleanup_armed = 1;
}

#ifndef _WIN32
void register_interrupt_cleanup_at(int directory, const std::string& name) {
  cleanup_armed = 0;
  if (name.size() >= path_room) return;
  std::memcpy(cleanup_path, name.c_str(), name.size() + 1);
  cleanup_directory = directory;
  cleanup_armed = 1;
}
#endif

void clear_interrupt_cleanup() { cleanup_armed = 0; }
