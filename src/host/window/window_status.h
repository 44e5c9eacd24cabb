#pragma once
// What a window says beside the picture: online, who this peer is (its seat and its
// runner's colour, or that it watches), whom the game waits for, a relay link that has
// dropped and is being opened again, seats whose players are away, and for a moment
// each change of who is connected; alone or online, the controllers' notice. In the
// words the page uses for the same things.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/session_keys.h"

namespace vingurkas {

// One line beside the picture, in a colour of the game's 16-colour palette.
struct StatusLine {
  std::string text;
  std::uint8_t color = 15;
  friend bool operator==(const StatusLine&, const StatusLine&) = default;
};

// "Seat 1 of 3: red runner" in the runner's colour, "Seat 5 of 5" for a seat past the
// game's three runners, "Watching".
StatusLine SeatLine(int seat, int seats);
// Who is connected, the seats grouped by how they stand: "seats 1 and 2 playing; seat 3
// away; 1 watcher".
std::string RosterLine(const SessionRoster& roster);
// The seats other than `own` whose links have dropped and whose players may still come
// back: "seat 3 away: coming back?"; none when there are none.
std::optional<std::string> AwayLine(const SessionRoster& roster, int own);

// The lines as they stand at each look: online, the seat line first, then what goes
// on, the most pressing first (for a moment, a seat this watcher has been given once it
// came free); alone, only the controllers' notice.
class WindowStatus {
 public:
  // How long a change of who is connected stays said.
  static constexpr std::int64_t kRosterShownNanoseconds = 3'000'000'000;

  // Looks at the session (null alone) at wall time `now_ns`. `held_for`: the seats the
  // frontier has held the game back for, once it has for longer than a moment; `notice`:
  // the controllers' notice, empty for none. True when the lines changed.
  bool Update(const SessionKeys* session, std::optional<std::uint8_t> held_for, const std::string& notice,
              std::int64_t now_ns);
  const std::vector<StatusLine>& Lines() const { return lines_; }

 private:
  std::optional<int> seat_;
  std::string seat_change_;
  std::int64_t seat_until_ns_ = 0;
  std::optional<SessionRoster> roster_;
  std::string roster_change_;
  std::int64_t roster_until_ns_ = 0;
  std::vector<StatusLine> lines_;
};

}  // namespace vingurkas
