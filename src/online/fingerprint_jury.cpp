/*
 * Collects the fingerprints peers send for each virtual second and settles which hash is right.
 * Take files each one as a seat's vote or as a claim to be checked, then Judge tries to decide
 * that second; Reconsider retries the open ones when the playing seats change. A settled hash goes
 * into agreed_, and later arrivals are compared with it at once.
 */
#include "online/fingerprint_jury.h"

#include <bit>

namespace vingurkas::online {
namespace {

// "seat 2", "seats 1 and 3", "seats 1, 2 and 4".
std::string SeatList(const std::vector<int>& seats) {
  std::string text = seats.size() == 1 ? "seat " : "seats ";
  for (std::size_t i = 0; i < seats.size(); ++i) {
    if (i > 0) text += i + 1 == seats.size() ? " and " : ", ";
    text += std::to_string(seats[i]);
  }
  return text;
}

}  // namespace

void FingerprintJury::Take(PeerId peer, int seat, std::uint32_t second, std::uint64_t hash, SeatMask playing) {
  if (const auto agreed = agreed_.find(second); agreed != agreed_.end()) {
    if (agreed->second != hash) OutOfStep(peer, second);
    return;
  }
  const auto [open, fresh] = open_.try_emplace(second);
  if (seat != 0 && !open->second.seats.contains(seat)) {
    open->second.seats[seat] = {peer, hash};
  } else {
    open->second.others.emplace_back(peer, hash);
  }
  Judge(open, playing, false);
  // Ends because a forced Judge always erases its second. The call above may have erased `open`,
  // so it is not used again. A fingerprint for second 25 closes everything up to 15.
  while (!open_.empty() && open_.begin()->first + kPatienceSeconds <= second) {
    Judge(open_.begin(), playing, true);
  }
}

void FingerprintJury::Reconsider(SeatMask playing) {
  // The iterator steps on before the call, since Judge may erase the entry it is given.
  for (auto open = open_.begin(); open != open_.end();) Judge(open++, playing, false);
}

void FingerprintJury::Judge(std::map<std::uint32_t, Votes>::iterator open, SeatMask playing, bool by_those_who_spoke) {
  const std::uint32_t second = open->first;
  const Votes& votes = open->second;
  std::size_t electorate = votes.seats.size();
  if (!by_those_who_spoke) {
    // Seats that voted leave the mask so none counts twice; one that voted and then left still
    // counts.
    for (const auto& [seat, vote] : votes.seats) playing &= ~(SeatMask{1} << (seat - 1));
    electorate += static_cast<std::size_t>(std::popcount(playing));
  }
  std::map<std::uint64_t, std::size_t> counts;
  for (const auto& [seat, vote] : votes.seats) ++counts[vote.second];
  std::optional<std::uint64_t> best;
  std::size_t best_count = 0;
  for (const auto& [hash, count] : counts) {
    if (count > best_count) best = hash, best_count = count;
  }
  // Strictly more than half: two equal votes settle an electorate of 3 (4 > 3) but not of 4, so a
  // tie never wins.
  if (best && best_count * 2 > electorate) {
    agreed_[second] = *best;
    for (const auto& [seat, vote] : votes.seats) {
      if (vote.second != *best) OutOfStep(vote.first, second);
    }
    for (const auto& [peer, hash] : votes.others) {
      if (hash != *best) OutOfStep(peer, second);
    }
  } else if (votes.seats.size() < electorate) {
    return;  // a seat that may still tip it has not spoken
  } else if (!votes.seats.empty() && !session_out_of_step_) {
    std::vector<int> seats;
    for (const auto& [seat, vote] : votes.seats) seats.push_back(seat);
    session_out_of_step_ = "the game went out of step at second " + std::to_string(second) + ": the pictures of " +
                           SeatList(seats) + " differ";
  }
  open_.erase(open);
}

void FingerprintJury::OutOfStep(PeerId peer, std::uint32_t second) {
  out_of_step_peers_.push_back({peer, second,
                                "this computer went out of step at second " + std::to_string(second) +
                                    ": its picture differs from the one the seats agree on"});
}

}  // namespace vingurkas::online
