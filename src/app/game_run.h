#pragma once
// One run of the game on a host, as every program that plays it starts one: the main
// program, the web page, the fuzz target and the soak test.
#include <memory>

#include "host/host.h"
#include "playfield/game.h"
#include "services/machine.h"
#include "services/program.h"

namespace vingurkas {

// The machine and the game live on the heap: the machine holds a whole picture, more
// than a thread's stack should. Both stay for what the caller reads after the run.
struct GameRun {
  std::unique_ptr<Game> game = std::make_unique<Game>();
  std::unique_ptr<Machine> machine;
  ProgramResult result;
  RunReport report;

  // Once: makes the machine with `host`, begins the host, runs the game from `start`
  // to its end and finishes the host.
  void RunOn(Host& host, TimeOfDay start);
};

}  // namespace vingurkas
