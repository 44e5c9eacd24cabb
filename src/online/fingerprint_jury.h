#pragma once
// Which picture each virtual second should have shown: only the seats' fingerprints
// decide, by a majority of the seats still playing. A peer whose fingerprint differs
// from the agreed one is out of step and leaves; seats that disagree with no majority
// put the whole session out of step.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vingurkas::online {

using PeerId = int;
// Bit s - 1 for seat s.
using SeatMask = std::uint32_t;

struct OutOfStepPeer {
  PeerId peer = 0;
  std::uint32_t second = 0;
  std::string reason;  // for the peer itself
  friend bool operator==(const OutOfStepPeer&, const OutOfStepPeer&) = default;
};

class FingerprintJury {
 public:
  // A second waits for the seats still playing (`playing`) that have not spoken on it;
  // once a fingerprint of this many seconds later has come, the seats that spoke decide.
  static constexpr std::uint32_t kPatienceSeconds = 10;

  // `seat` is 0 for a watcher, and for a seat's peer that has already spoken on this
  // second (a link that came back sends every second again): such a fingerprint is
  // judged, never counted.
  void Take(PeerId peer, int seat, std::uint32_t second, std::uint64_t hash, SeatMask playing);
  // The seats still playing have changed (one left, finished or was let go): a second
  // that waited for it may be decided now.
  void Reconsider(SeatMask playing);

  // The peers found out of step since the last call.
  std::vector<OutOfStepPeer> TakeOutOfStep() { return std::exchange(out_of_step_peers_, {}); }
  // Set when the seats disagreed with no majority: the session is over.
  const std::optional<std::string>& SessionOutOfStep() const { return session_out_of_step_; }

 private:
  struct Votes {
    std::map<int, std::pair<PeerId, std::uint64_t>> seats;
    std::vector<std::pair<PeerId, std::uint64_t>> others;
  };

  // Decides the second when it can; `by_those_who_spoke` decides it in any case. A second
  // decided, or with nobody left to decide it, is forgotten.
  void Judge(std::map<std::uint32_t, Votes>::iterator open, SeatMask playing, bool by_those_who_spoke);
  void OutOfStep(PeerId peer, std::uint32_t second);

  std::map<std::uint32_t, std::uint64_t> agreed_;
  std::map<std::uint32_t, Votes> open_;
  std::vector<OutOfStepPeer> out_of_step_peers_;
  std::optional<std::string> session_out_of_step_;
};

}  // namespace vingurkas::online
