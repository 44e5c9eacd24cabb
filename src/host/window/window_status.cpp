/*
 * Writes the status lines shown beside the picture. Each update builds the whole list afresh from
 * the session and the notice, compares it with the list before and reports whether it differs.
 * Texts about a change of seat or roster are stored with an end time on the caller's clock, so
 * they outlast the update that noticed the change.
 */
#include "host/window/window_status.h"

#include <array>

#include "host/waiting_text.h"

namespace vingurkas {
namespace {

// The runners' colours and their names; seat s plays runner s.
struct RunnerColor {
  std::uint8_t color;
  const char* name;
};
constexpr std::array<RunnerColor, 3> kRunnerColors = {{{12, "red"}, {10, "green"}, {11, "cyan"}}};

// The seats of `roster` that stand as `presence`, as bits; `own` left out.
std::uint8_t SeatsThat(const SessionRoster& roster, SeatPresence presence, int own = 0) {
  std::uint8_t bits = 0;
  for (std::size_t i = 0; i < roster.seats.size() && i < 8; ++i) {
    // Bit i stands for seat i + 1, so seats 1 and 3 give binary 101. An `own` of 0 matches no seat
    // and leaves none out.
    if (roster.seats[i] == presence && static_cast<int>(i) + 1 != own) bits |= static_cast<std::uint8_t>(1u << i);
  }
  return bits;
}

}  // namespace

StatusLine SeatLine(int seat, int seats) {
  if (seat <= 0) return {"Watching", 15};
  const std::string line = "Seat " + std::to_string(seat) + " of " + std::to_string(seats);
  // Seats beyond the colour table get the line without a runner; seat 2 of 3 reads "Seat 2 of 3:
  // green runner".
  if (seat > static_cast<int>(kRunnerColors.size())) return {line, 15};
  const RunnerColor& runner = kRunnerColors[static_cast<std::size_t>(seat - 1)];
  return {line + ": " + runner.name + " runner", runner.color};
}

std::string RosterLine(const SessionRoster& roster) {
  struct Group {
    SeatPresence presence;
    const char* how;
  };
  // The order here is the order in the text; a group without seats is skipped.
  constexpr Group kGroups[] = {{SeatPresence::Playing, "playing"},
                               {SeatPresence::Away, "away"},
                               {SeatPresence::Gone, "gone"},
                               {SeatPresence::Finished, "finished"},
                               {SeatPresence::Open, "open"}};
  std::string text;
  const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
  for (const Group& group : kGroups) {
    const std::string named = NamedSeats(SeatsThat(roster, group.presence));
    if (!named.empty()) add(named + " " + group.how);
  }
  if (roster.watchers > 0) add(std::to_string(roster.watchers) + (roster.watchers == 1 ? " watcher" : " watchers"));
  return text;
}

std::optional<std::string> AwayLine(const SessionRoster& roster, int own) {
  const std::string named = NamedSeats(SeatsThat(roster, SeatPresence::Away, own));
  if (named.empty()) return std::nullopt;
  return named + " away: coming back?";
}

bool WindowStatus::Update(const SessionKeys* session, std::optional<std::uint8_t> held_for, const std::string& notice,
                          std::int64_t now_ns) {
  std::vector<StatusLine> lines;
  std::optional<std::string> away;
  if (session != nullptr) {
    lines.push_back(SeatLine(session->Seat(), session->Seats()));
    // Must be tested before seat_ is overwritten below, or the move from watching to a seat would
    // go unnoticed.
    if (seat_ == 0 && session->Seat() != 0) {
      seat_change_ = FreeSeatTakenText(session->Seat());
      seat_until_ns_ = now_ns + kRosterShownNanoseconds;
    }
    seat_ = session->Seat();
    if (now_ns < seat_until_ns_) lines.push_back({seat_change_, 15});
    // A dropped link takes precedence over waiting for other seats, so only one of the two is
    // shown.
    if (session->RelayAway()) {
      lines.push_back({"the link dropped: coming back...", 15});
    } else if (held_for) {
      lines.push_back({WaitingText(*held_for), 15});
    }
    const SessionRoster& roster = session->Presence();
    // An empty roster is ignored and the last one kept, so only a real difference restarts the
    // time shown.
    if (!roster.seats.empty() && roster != roster_) {
      roster_ = roster;
      roster_change_ = RosterLine(roster);
      roster_until_ns_ = now_ns + kRosterShownNanoseconds;
    }
    // Worked out on every update and not timed, so it stays as long as another seat is away.
    away = AwayLine(roster, session->Seat());
  }
  if (!notice.empty()) lines.push_back({notice, 15});
  if (now_ns < roster_until_ns_) lines.push_back({roster_change_, 15});
  if (away) lines.push_back({*away, 15});
  // A timed line running out also makes the lists differ, so its removal is reported too.
  if (lines == lines_) return false;
  lines_ = std::move(lines);
  return true;
}

}  // namespace vingurkas
