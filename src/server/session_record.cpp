/*
 * Gathers a session's final keys as key-script text and appends them to an output file in timed
 * batches, or all at the end when the output is written in place. Add fills a buffer and sets one
 * timer; the timer or Finish hands the buffer to WriteWaiting, which opens the file on first use.
 * The first failure is stored, drops the buffer and turns later adds and writes into no-ops.
 * Finish then reports that failure once more as the final one, and a repeated call only returns
 * the same result.
 */
#include "server/session_record.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "host/key_script.h"
#include "host/shown_text.h"

namespace vingurkas::server {
namespace {

// How long a final key may wait in memory: what a crash can take from the record.
constexpr auto kWriteInterval = std::chrono::seconds(1);

}  // namespace

std::string RecordLines(const std::optional<TimeOfDay>& start, const std::vector<online::LoggedKey>& keys) {
  KeyScript script;
  script.start = start;
  for (const online::LoggedKey& key : keys) script.keys.push_back({key.at, key.key});
  return FormatKeyScript(script);
}

std::string RecordTroubleText(const RecordTrouble& trouble) {
  std::string held;
  if (!trouble.kept.empty()) {
    held = Escaped(trouble.kept) + " holds " +
           (trouble.through ? "its keys up to second " + FormatSeconds(*trouble.through) : std::string("no key of it"));
  }
  if (trouble.at_end) {
    return "the record is incomplete: " + trouble.reason + (held.empty() ? "; nothing of it was kept" : "; " + held);
  }
  return trouble.reason + "; the session plays on without its record" + (held.empty() ? "" : ", and " + held + " so far");
}

SessionRecord::SessionRecord(asio::io_context& io, std::string path, std::function<void(const RecordTrouble&)> trouble)
    : timer_(io), path_(std::move(path)), as_it_goes_(!OutputFile::GoesInPlace(path_)), trouble_(std::move(trouble)) {}

void SessionRecord::Add(const std::optional<TimeOfDay>& start, const std::vector<online::LoggedKey>& keys) {
  if (failure_ || finished_) return;
  // The start may be passed on every call; only the first one goes into the script.
  const bool add_start = start && !start_added_;
  if (!add_start && keys.empty()) return;
  start_added_ = start_added_ || add_start;
  waiting_ += RecordLines(add_start ? start : std::nullopt, keys);
  if (!keys.empty()) waiting_through_ = keys.back().at;
  // A timer already set is not pushed back by later keys, so steady play cannot put the write off
  // past the interval.
  if (!as_it_goes_ || timer_set_) return;
  timer_set_ = true;
  timer_.expires_after(kWriteInterval);
  timer_.async_wait([this](beast::error_code error) {
    if (error) return;
    timer_set_ = false;
    WriteWaiting();
  });
}

void SessionRecord::WriteWaiting() {
  if (failure_ || finished_) return;
  if (!file_) {
    file_.emplace(path_, "recording");
    if (file_->Problem()) return Fail(*file_->Problem());
    // Each write goes out now or fails now: no part of it waits in a buffer, to come out
    // after the cut that keeps the file to whole lines.
    std::setvbuf(file_->Stream(), nullptr, _IONBF, 0);
  }
  // Checked only after the file is open, so that Finish has a file to complete even when nothing
  // was ever added.
  if (waiting_.empty()) return;
  if (std::fwrite(waiting_.data(), 1, waiting_.size(), file_->Stream()) != waiting_.size()) {
    // Saved first, since ftruncate may overwrite errno.
    const int error = errno;
    // If 300 bytes were written before and 40 of the next 100 got out, the file is cut back to
    // 300. Output in place is not cut, so it does not count as whole.
    written_whole_ = !file_->InPlace() && ftruncate(fileno(file_->Stream()), static_cast<off_t>(written_bytes_)) == 0;
    return Fail(file_->Failure(std::strerror(error)));
  }
  written_bytes_ += waiting_.size();
  if (waiting_through_) written_through_ = waiting_through_;
  waiting_.clear();
}

void SessionRecord::Fail(std::string reason) {
  failure_ = std::move(reason);
  waiting_.clear();
  trouble_(Trouble(false));
}

RecordTrouble SessionRecord::Trouble(bool at_end) const {
  // Needs failure_ to be set, since it is dereferenced here.
  RecordTrouble trouble{at_end, *failure_, {}, written_through_};
  const bool kept = file_ && !file_->InPlace() && written_whole_ && written_bytes_ > 0;
  if (kept) trouble.kept = file_->WritingTo();
  return trouble;
}

bool SessionRecord::Finish() {
  if (finished_) return !failure_;
  timer_.cancel();
  timer_set_ = false;
  WriteWaiting();
  // Set after the last write, which it would otherwise block.
  finished_ = true;
  if (!failure_) {
    std::optional<std::string> problem = file_->Finish();
    if (!problem) return true;
    Fail(std::move(*problem));
  }
  const RecordTrouble trouble = Trouble(true);
  // A part worth having stays where the operator is told to look; any other goes.
  if (file_ && !trouble.kept.empty()) file_->Keep();
  trouble_(trouble);
  return false;
}

}  // namespace vingurkas::server
