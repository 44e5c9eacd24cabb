#include "services/program.h"

#include "services/keyboard.h"
#include "services/machine.h"
#include "services/text.h"
#include "services/tone.h"

namespace vingurkas {

void EndProgram(Machine& machine) {
  CutTone(machine);
  machine.display.mode = ScreenMode::Text;
  machine.display.changed = true;
  throw ProgramEnd{EndKind::Ended};
}

namespace {

// The machine's own stop report: the error's name at the cursor, then one key.
void ReportArgumentError(Machine& machine, const ArgumentError& error) {
  if (machine.display.mode != ScreenMode::Text) {
    PrintLine(machine, error.name);
    PrintLine(machine, "Hit any key to return to system");
  }
  WaitKeys(machine, 1);
}

}  // namespace

ProgramResult RunProgram(Machine& machine, const std::function<void(Machine&)>& program) {
  ProgramResult result;
  try {
    program(machine);
  } catch (const ProgramEnd& end) {
    result.kind = end.kind;
  } catch (const ArgumentError& error) {
    result.kind = EndKind::ArgumentError;
    result.error = error.name;
    result.exit_status = 1;
    try {
      ReportArgumentError(machine, error);
    } catch (const ProgramEnd&) {
      // Stopped by the host while the report waited for its key: still a failed run.
    } catch (const ArgumentError&) {
      // The report itself cannot print here; the run has failed either way.
    }
  }
  CutTone(machine);
  result.at = machine.Now();
  try {
    machine.SyncAtEnd();
  } catch (const ProgramEnd&) {
    // Already ended; a host asking to stop now changes nothing.
  }
  return result;
}

}  // namespace vingurkas
