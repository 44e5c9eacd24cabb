#pragma once
// A session's record as a key script, written as the session goes. A key the frontier has
// passed is final, and a key asked for later is stamped at the frontier or after, so the
// keys that become final together are whole lines of the script: they are appended to a
// temporary file beside the record's name, in one write at most a second after they
// became final, however many came at once. A relay killed or out of disk so leaves the
// session up to a second before its end, in that file; the end completes it and renames
// it onto the record's name, and a file that was there is untouched until then. A write
// that fails is said once and the session plays on without its record, which the end
// reports incomplete; the temporary file keeps what was written, whole lines only.
// A record written in place (a FIFO, a terminal, standard output) is written at the end,
// all at once: a FIFO's open waits for its reader, which would hold the session, and the
// relay's own lines go to its standard output meanwhile.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/output_file.h"
#include "online/protocol.h"
#include "server/beast.h"
#include "services/virtual_time.h"

namespace vingurkas::server {

// The script's lines for `keys` (final, in log order), after its start line when `start`
// is given.
std::string RecordLines(const std::optional<TimeOfDay>& start, const std::vector<online::LoggedKey>& keys);

// What went wrong with a record: the first write that failed, then the end of a record
// left incomplete.
struct RecordTrouble {
  bool at_end = false;
  std::string reason;  // "cannot write recording PATH: ..."
  std::string kept;    // the temporary file that holds what was written; empty when none does
  std::optional<VirtualTime> through;  // the stamp of the last key it holds
};
// The trouble in words, for the relay's log.
std::string RecordTroubleText(const RecordTrouble& trouble);

class SessionRecord {
 public:
  SessionRecord(asio::io_context& io, std::string path, std::function<void(const RecordTrouble&)> trouble);
  SessionRecord(const SessionRecord&) = delete;
  SessionRecord& operator=(const SessionRecord&) = delete;

  // The session's start, once it has one, and the keys that have just become final.
  void Add(const std::optional<TimeOfDay>& start, const std::vector<online::LoggedKey>& keys);
  // Writes what waits and puts the file in place; false when the record is incomplete.
  bool Finish();

 private:
  void WriteWaiting();
  void Fail(std::string reason);
  RecordTrouble Trouble(bool at_end) const;

  asio::steady_timer timer_;
  std::string path_;
  bool as_it_goes_;
  std::function<void(const RecordTrouble&)> trouble_;
  std::optional<OutputFile> file_;
  std::string waiting_;
  std::optional<VirtualTime> waiting_through_;
  std::size_t written_bytes_ = 0;
  std::optional<VirtualTime> written_through_;
  bool start_added_ = false;
  bool timer_set_ = false;
  // The part written ends on a whole line: a failed write's part of a line was cut off.
  bool written_whole_ = true;
  std::optional<std::string> failure_;
  bool finished_ = false;
};

}  // namespace vingurkas::server
