// The handlers run with the program stopped anywhere, so they touch only a fixed buffer and a
// flag and call only functions that are safe there (unlink, sigaction, raise).
#include "files/interrupt_cleanup.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

constexpr std::size_t path_room = 4096;
char cleanup_path[path_room];
// Set only while cleanup_path holds a whole path; cleared before the path is changed.
volatile std::sig_atomic_t cleanup_armed = 0;

void remove_registered_file() {
  if (cleanup_armed != 0) {
#ifndef _WIN32
    ::unlink(cleanup_path);
#else
    std::remove(cleanup_path);
#endif
    cleanup_armed = 0;
  }
}

#ifndef _WIN32
constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP};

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
#ifndef _WIN32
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
#endif
}

void register_interrupt_cleanup(const std::string& path) {
  cleanup_armed = 0;
  if (path.size() >= path_room) return;
  std::memcpy(cleanup_path, path.c_str(), path.size() + 1);
  cleanup_armed = 1;
}

void clear_interrupt_cleanup() { cleanup_armed = 0; }
