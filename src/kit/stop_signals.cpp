#include "kit/stop_signals.h"

#include <signal.h>

#include <initializer_list>

namespace kit {

namespace {

volatile sig_atomic_t received = 0;

void on_stop_signal(int number) { received = number; }

}  // namespace

void catch_stop_signals() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // System calls resume: the loops look at the request at least once a frame.
  action.sa_flags = SA_RESTART;
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
}

int stop_signal() { return received; }

}  // namespace kit
