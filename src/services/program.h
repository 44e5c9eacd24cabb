#pragma once
// How a program run ends. Ending unwinds the game's call stack to RunProgram, so a
// test can run a procedure or the whole program in-process and inspect what it left.
#include <functional>
#include <string>

#include "services/virtual_time.h"

namespace vingurkas {

class Machine;

enum class EndKind {
  Ended,          // the game ended itself (EndProgram)
  UserBreak,      // Ctrl+C in line input
  ArgumentError,  // a service was given an argument outside its range
  Stopped,        // the host stopped the run (time limit, window closed, signal)
};

// Thrown to unwind to RunProgram; never caught by the game.
struct ProgramEnd {
  EndKind kind = EndKind::Ended;
};

// Thrown by a service given an argument outside its range.
struct ArgumentError {
  const char* name = "Illegal function call";
};

struct ProgramResult {
  EndKind kind = EndKind::Ended;
  int exit_status = 0;
  VirtualTime at = 0;  // virtual time since program start
  std::string error;   // the error's name after an ArgumentError
};

// Cuts off the tone, returns the display to text mode and ends the program, status 0.
[[noreturn]] void EndProgram(Machine& machine);

// Runs `program` until it returns or ends. An argument error is reported in text mode:
// its name, "Hit any key to return to system", one key, then the end, with a failing
// exit status.
ProgramResult RunProgram(Machine& machine, const std::function<void(Machine&)>& program);

}  // namespace vingurkas
