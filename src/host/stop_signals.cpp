/*
 * Turns stop signals into a flag the program polls, and has the signals for failed writes ignored.
 */
#include "host/stop_signals.h"

#include <signal.h>

#include <initializer_list>

namespace vingurkas {

namespace {

volatile sig_atomic_t stop_signalled = 0;

void OnStopSignal(int signal_number) {
  // One flag serves all three signals, so SIGTERM after SIGINT counts as the second.
  if (stop_signalled != 0) {
    // Asked twice: the default action, which ends the program.
    signal(signal_number, SIG_DFL);
    // The signal stays blocked while its handler runs, so the raised one ends the program once
    // this returns.
    raise(signal_number);
    return;
  }
  stop_signalled = 1;
}

}  // namespace

void StopOnSignals() {
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

void FailWritesAsErrors() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (const int signal_number : {SIGPIPE, SIGXFSZ}) sigaction(signal_number, &ignore, nullptr);
}

bool StopSignalled() { return stop_signalled != 0; }

}  // namespace vingurkas
