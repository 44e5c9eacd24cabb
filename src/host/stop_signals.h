#pragma once
// SIGINT, SIGTERM and SIGHUP (Ctrl+C, a kill, the terminal closed) stop a run the way its
// limit does: the host sees the request at its next sync point, the program stops there
// and every output is written. A second such signal ends the program at once, for when
// a write hangs (a FIFO that nobody reads).
namespace vingurkas {

void StopOnSignals();
// Writes that fail (a pipe closed, a file size limit) fail as errors, not as signals
// that kill the program, so that it can say what failed and clean up. Every way of
// running wants it: the relay and the server write records too.
void FailWritesAsErrors();
// Whether a stop has been asked for since StopOnSignals.
bool StopSignalled();

}  // namespace vingurkas
