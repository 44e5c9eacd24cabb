#pragma once
// The server's sessions, found by the access key a link carries. Each has a short id of
// its own for the log, the metrics and its record's name (drawn apart from the key, so
// that nothing written down tells the key), the time it was made and first joined, and
// its room: what its peers' connections share. The registry says which sessions have
// outlived their time; the server ends them.
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vingurkas::server {

using ServerClock = std::chrono::steady_clock;

// A session nobody joins is given back after this; a session in play ends after a day.
inline constexpr auto kUnjoinedLifetime = std::chrono::minutes(10);
inline constexpr auto kLongestSession = std::chrono::hours(24);

enum class Overstay { unjoined, day_over };
// Why a session made at `made` and first joined at `joined` is over at `now`, if it is.
std::optional<Overstay> LifetimeOver(ServerClock::time_point made, std::optional<ServerClock::time_point> joined,
                                    ServerClock::time_point now);
// The End message's reason for each.
std::string_view OverstayReason(Overstay overstay);

// Eight characters of the key's alphabet, 48 random bits: enough that two sessions of one
// server hardly ever share one, and the record's name tells them apart anyway by time.
std::string MakeSessionId();
// The record's file name: UTC start time to the second, then the id: 20270101-183532-k3Zq9aPw.keys.
std::string RecordFileName(std::chrono::system_clock::time_point start, std::string_view id);

template <class Room>
class SessionRegistry {
 public:
  struct Entry {
    std::string id;
    ServerClock::time_point made;
    std::optional<ServerClock::time_point> joined;
    std::shared_ptr<Room> room;
  };

  // Keeps `room` under `key` (fresh from MakeAccessKey) with a fresh id.
  Entry& Add(const std::string& key, std::shared_ptr<Room> room, ServerClock::time_point now) {
    std::string id = MakeSessionId();
    while (ids_.contains(id)) id = MakeSessionId();
    ids_[id] = key;
    return entries_[key] = Entry{std::move(id), now, std::nullopt, std::move(room)};
  }
  Entry* Find(std::string_view key) {
    const auto found = entries_.find(std::string(key));
    return found == entries_.end() ? nullptr : &found->second;
  }
  Entry* FindById(std::string_view id) {
    const auto found = ids_.find(std::string(id));
    return found == ids_.end() ? nullptr : Find(found->second);
  }
  // A peer joined; the first one starts the session's lifetime of a day.
  void Joined(Entry& entry, ServerClock::time_point now) {
    if (!entry.joined) entry.joined = now;
  }
  void Remove(std::string_view key) {
    const auto found = entries_.find(std::string(key));
    if (found == entries_.end()) return;
    ids_.erase(found->second.id);
    entries_.erase(found);
  }
  // The sessions past their time at `now`, with why.
  std::vector<std::pair<Entry*, Overstay>> Overdue(ServerClock::time_point now) {
    std::vector<std::pair<Entry*, Overstay>> over;
    for (auto& [key, entry] : entries_) {
      if (const auto why = LifetimeOver(entry.made, entry.joined, now)) over.emplace_back(&entry, *why);
    }
    return over;
  }
  std::size_t Size() const { return entries_.size(); }
  template <class Visit>
  void ForEach(Visit visit) {
    for (auto& [key, entry] : entries_) visit(entry);
  }

 private:
  std::unordered_map<std::string, Entry> entries_;
  std::map<std::string, std::string> ids_;  // id to key
};

}  // namespace vingurkas::server
