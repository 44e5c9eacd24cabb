// How many sessions one game server holds (not a Google Benchmark: it runs at play pace,
// in wall time). It starts the server program, makes N sessions of 3 seats through
// POST /new, and plays every seat from this one process: each seat runs its own clock in
// step with the wall clock, stops at the frontier as a paced peer does, reports its
// horizon every 10 ms, asks for four keys a second and sends a fingerprint every second;
// watchers only read. It prints the server's CPU and memory per session, this process's
// own CPU (so that a reader can tell whether the emulation kept up), and how long the
// seats stood waiting on the frontier.
//
//     server_load PROGRAM N [WATCHERS_PER_SESSION] [SECONDS] [SERVER_CPUS]
//
// SERVER_CPUS (e.g. 0,1) runs the server under taskset on those cores alone; run this
// program on others (taskset -c 2-7 server_load ...) so that the two do not share.
// Sessions are asked for as if from different addresses (X-Real-IP from a trusted
// proxy), as the server's per-address limit on new sessions would otherwise refuse.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "online/beast.h"
#include "online/join_link.h"
#include "online/protocol.h"
#include "process_figures.h"
#include "support/child_process_test_support.h"

namespace vingurkas::online {
namespace {

using Clock = std::chrono::steady_clock;

// A client address of its own for session `n`, in 10.0.0.0/8.
std::string AddressFor(int n) {
  return "10." + std::to_string((n >> 16) & 255) + "." + std::to_string((n >> 8) & 255) + "." + std::to_string(n & 255);
}

VirtualTime ToVirtual(Clock::duration d) {
  return static_cast<VirtualTime>(std::chrono::duration_cast<std::chrono::microseconds>(d).count()) * kBaseRateHz /
         1'000'000;
}

// One peer of a session on one WebSocket: its writes queued, one at a time, as Beast asks.
class Peer : public std::enable_shared_from_this<Peer> {
 public:
  Peer(asio::io_context& io, Role role, std::string address) : ws_(io), role_(role), address_(std::move(address)) {}

  // `opened` is called once the handshake is done or has failed.
  void Open(const tcp::endpoint& server, const JoinLink& link, std::function<void()> opened) {
    ws_.next_layer().async_connect(server, [self = shared_from_this(), link, opened](beast::error_code error) {
      if (error) {
        opened();
        return self->Fail("connect", error);
      }
      self->ws_.set_option(websocket::stream_base::decorator([address = self->address_](websocket::request_type& r) {
        r.set("X-Real-IP", address);
      }));
      self->ws_.binary(true);
      self->ws_.async_handshake(link.Authority(), link.Target(), [self, opened](beast::error_code error) {
        opened();
        if (error) return self->Fail("handshake", error);
        self->Send(Hello{kProtocolVersion, self->role_, VINGURKAS_VERSION, 0});
        self->Read();
      });
    });
  }

  // A seat's turn, every 10 ms of wall time: its clock runs with the wall clock but never
  // past the frontier, as a paced peer's does.
  void Step(Clock::time_point now, bool counting) {
    if (!welcomed_ || role_ != Role::Seat) return;
    VirtualTime own = ToVirtual(now - clock_start_);
    if (own > frontier_) {
      const VirtualTime behind = own - frontier_;
      clock_start_ += std::chrono::microseconds(behind * 1'000'000 / kBaseRateHz);
      if (counting) waited_ += behind;
      own = frontier_;
    }
    if (++steps_ % 25 == 0) Send(AskKey{own + delay_, Key::Ordinary(static_cast<std::uint8_t>("qwe"[seat_ % 3]))});
    if (own >= (fingerprinted_ + 1) * kBaseRateHz) Send(Fingerprint{++fingerprinted_, 1});
    Send(Horizon{own + delay_});
  }

  VirtualTime Waited() const { return waited_; }
  bool Welcomed() const { return welcomed_; }
  bool Failed() const { return failed_; }

 private:
  void Send(const PeerMessage& message) {
    outbox_.push_back(Encode(message));
    if (outbox_.size() == 1) WriteNext();
  }
  void WriteNext() {
    ws_.async_write(asio::buffer(outbox_.front()), [self = shared_from_this()](beast::error_code error, std::size_t) {
      if (error) return self->Fail("write", error);
      self->outbox_.pop_front();
      if (!self->outbox_.empty()) self->WriteNext();
    });
  }
  void Read() {
    ws_.async_read(in_, [self = shared_from_this()](beast::error_code error, std::size_t) {
      if (error) return self->Fail("read", error);
      const auto data = self->in_.cdata();
      const std::optional<RelayMessage> message =
          DecodeRelayMessage(static_cast<const std::uint8_t*>(data.data()), data.size());
      self->in_.consume(self->in_.size());
      if (message) self->Take(*message);
      self->Read();
    });
  }
  void Take(const RelayMessage& message) {
    if (const auto* welcome = std::get_if<Welcome>(&message)) {
      welcomed_ = true;
      seat_ = welcome->seat;
      delay_ = welcome->delay;
      clock_start_ = Clock::now();
    } else if (const auto* frontier = std::get_if<Frontier>(&message)) {
      frontier_ = frontier->at;
    } else if (const auto* end = std::get_if<End>(&message)) {
      std::cerr << "a peer was ended: " << end->reason << '\n';
      failed_ = true;
    }
  }
  void Fail(const char* what, beast::error_code error) {
    if (!failed_) std::cerr << "a peer's " << what << " failed: " << error.message() << '\n';
    failed_ = true;
  }

  websocket::stream<tcp::socket> ws_;
  Role role_;
  std::string address_;
  beast::flat_buffer in_;
  std::deque<Bytes> outbox_;
  bool welcomed_ = false;
  bool failed_ = false;
  int seat_ = 0;
  VirtualTime delay_ = 0;
  VirtualTime frontier_ = 0;
  Clock::time_point clock_start_;
  std::uint64_t steps_ = 0;
  std::uint32_t fingerprinted_ = 0;
  VirtualTime waited_ = 0;
};

// The peers of some sessions, on one thread: they come in as players would, a few at a
// time rather than thousands in one moment, and the seats take their turns spread over
// each 10 ms, ten groups a millisecond apart.
class Crowd {
 public:
  void Add(const JoinLink& link, const std::string& address, int watchers) {
    for (int i = 0; i < 3 + watchers; ++i) {
      auto peer = std::make_shared<Peer>(io_, i < 3 ? Role::Seat : Role::Watcher, address);
      if (i < 3) seats_.push_back(peer);
      all_.push_back(peer);
      links_.push_back(link);
    }
  }

  void Run(const tcp::endpoint& server, const std::atomic<bool>& counting, const std::atomic<bool>& done) {
    for (int i = 0; i < 16; ++i) OpenNext(server);
    begin_ = Clock::now();
    Tick(0, counting, done);
    io_.run();
  }

  // Whether every peer is welcomed or has failed (read from another thread, roughly).
  bool AllIn() const { return in_ == all_.size(); }
  const std::vector<std::shared_ptr<Peer>>& All() const { return all_; }
  const std::vector<std::shared_ptr<Peer>>& Seats() const { return seats_; }

 private:
  void OpenNext(const tcp::endpoint& server) {
    if (next_to_open_ == all_.size()) return;
    const std::size_t n = next_to_open_++;
    all_[n]->Open(server, links_[n], [this, server] { OpenNext(server); });
  }
  void Tick(int n, const std::atomic<bool>& counting, const std::atomic<bool>& done) {
    const Clock::time_point now = Clock::now();
    if (n % 100 == 0) {
      in_ = static_cast<std::size_t>(
          std::count_if(all_.begin(), all_.end(), [](const auto& peer) { return peer->Welcomed() || peer->Failed(); }));
    }
    for (std::size_t i = static_cast<std::size_t>(n % 10); i < seats_.size(); i += 10) seats_[i]->Step(now, counting);
    if (done) return io_.stop();
    ticker_.expires_at(begin_ + std::chrono::milliseconds(n + 1));
    ticker_.async_wait([this, n, &counting, &done](beast::error_code) { Tick(n + 1, counting, done); });
  }

  asio::io_context io_;
  asio::steady_timer ticker_{io_};
  std::vector<std::shared_ptr<Peer>> all_;
  std::vector<std::shared_ptr<Peer>> seats_;
  std::vector<JoinLink> links_;
  std::size_t next_to_open_ = 0;
  std::atomic<std::size_t> in_{0};
  Clock::time_point begin_;
};

// POST /new for a session of 3 seats that waits for all of them: its join link.
std::optional<JoinLink> NewSession(asio::io_context& io, const tcp::endpoint& server, const std::string& address) {
  beast::tcp_stream stream(io);
  beast::error_code error;
  stream.connect(server, error);
  if (error) return std::nullopt;
  http::request<http::string_body> request(http::verb::post, "/new", 11);
  request.set(http::field::host, "127.0.0.1");
  request.set(http::field::content_type, "application/x-www-form-urlencoded");
  request.set("X-Real-IP", address);
  request.body() = "seats=3&wait=1";
  request.prepare_payload();
  http::write(stream, request, error);
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  if (!error) http::read(stream, buffer, response, error);
  if (error || response.result() != http::status::ok) {
    std::cerr << "POST /new: " << (error ? error.message() : response.body()) << '\n';
    return std::nullopt;
  }
  std::istringstream lines(response.body());
  std::string error_text;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("join ")) return ParseJoinLink(line.substr(5), error_text);
  }
  return std::nullopt;
}

int Run(const std::string& program, int sessions, int watchers, int seconds, const std::string& server_cpus) {
  // Every seat holds a socket here and one in the server.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);

  std::vector<std::string> argv = {program, "--server", "--listen", "127.0.0.1:0", "--max-sessions",
                                   std::to_string(sessions), "--trust-proxy", "127.0.0.1"};
  if (!server_cpus.empty()) argv.insert(argv.begin(), {"/usr/bin/taskset", "-c", server_cpus});
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return 1;
  testing::ChildProcess server(argv, testing::ChildProcess::Options().OutToDescriptor(pipe_ends[1]).ErrTo(std::getenv("SERVER_LOG") ? std::getenv("SERVER_LOG") : "/dev/null"));
  close(pipe_ends[1]);
  std::string line;
  char c = 0;
  while (read(pipe_ends[0], &c, 1) == 1 && c != '\n') line += c;
  close(pipe_ends[0]);
  const std::size_t colon = line.rfind(':');
  if (!line.starts_with("listening ") || colon == std::string::npos) {
    std::cerr << "the server said '" << line << "'\n";
    return 1;
  }
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"),
                               static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1))));

  // Every session first: a peer's connection opens as it is made, and an open connection
  // that has not yet asked for anything counts against the server's requests at once.
  std::vector<JoinLink> links;
  {
    asio::io_context io;
    for (int s = 0; s < sessions; ++s) {
      std::optional<JoinLink> link = NewSession(io, endpoint, AddressFor(s));
      if (!link) {
        std::cerr << "session " << s + 1 << " of " << sessions << " was not made\n";
        return 1;
      }
      links.push_back(std::move(*link));
    }
  }
  // The peers on a few threads, each with its share of the sessions, so that this side
  // keeps up with the server it measures.
  std::vector<std::unique_ptr<Crowd>> crowds;
  const int threads = std::clamp(sessions / 100, 1, 6);
  for (int t = 0; t < threads; ++t) crowds.push_back(std::make_unique<Crowd>());
  for (int s = 0; s < sessions; ++s) {
    crowds[static_cast<std::size_t>(s % threads)]->Add(links[static_cast<std::size_t>(s)], AddressFor(s), watchers);
  }
  std::atomic<bool> counting{false};
  std::atomic<bool> done{false};
  std::vector<std::thread> running;
  for (auto& crowd : crowds) running.emplace_back([&, c = crowd.get()] { c->Run(endpoint, counting, done); });

  const auto peers_in = [&] {
    return std::all_of(crowds.begin(), crowds.end(), [](const auto& crowd) { return crowd->AllIn(); });
  };
  const Clock::time_point begin = Clock::now();
  while (!peers_in() && Clock::now() - begin < std::chrono::minutes(5)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const bool all_in = peers_in();
  double server_cpu_before = 0;
  double own_cpu_before = 0;
  if (all_in) {
    std::this_thread::sleep_for(std::chrono::seconds(5));
    server_cpu_before = CpuSecondsOf(server.Pid());
    own_cpu_before = CpuSecondsOf(getpid());
    counting = true;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
  }
  const double wall = static_cast<double>(seconds);
  const double server_cpu = CpuSecondsOf(server.Pid()) - server_cpu_before;
  const double own_cpu = CpuSecondsOf(getpid()) - own_cpu_before;
  const long server_kib = ResidentKibOf(server.Pid());
  done = true;
  for (std::thread& t : running) t.join();
  server.Signal(SIGKILL);
  server.Wait();
  if (!all_in) {
    std::cerr << "the peers did not all come in within 5 minutes\n";
    return 1;
  }
  int failed = 0;
  int welcomed = 0;
  std::size_t peers = 0;
  std::size_t seats = 0;
  VirtualTime waited = 0;
  VirtualTime most_waited = 0;
  for (const auto& crowd : crowds) {
    for (const auto& peer : crowd->All()) {
      ++peers;
      failed += peer->Failed() ? 1 : 0;
      welcomed += peer->Welcomed() ? 1 : 0;
    }
    for (const auto& seat : crowd->Seats()) {
      ++seats;
      waited += seat->Waited();
      most_waited = std::max(most_waited, seat->Waited());
    }
  }

  std::printf("N = %d sessions of 3 seats and %d watchers each, over %d s%s:\n", sessions, watchers, seconds,
              server_cpus.empty() ? "" : (" (server on cores " + server_cpus + ")").c_str());
  std::printf("  server: CPU %.1f%% of one core in all, %.4f%% per session; memory %.1f MiB, %.1f KiB per session\n",
              100 * server_cpu / wall, 100 * server_cpu / wall / sessions, server_kib / 1024.0,
              static_cast<double>(server_kib) / sessions);
  std::printf("  frontier waits per seat: mean %.2f ms per second of play, most %.2f ms per second\n",
              1000 * ToSeconds(waited) / static_cast<double>(seats) / wall, 1000 * ToSeconds(most_waited) / wall);
  std::printf("  peers welcomed %d of %zu, failed %d; this emulator's own CPU %.1f%% of one core on %d threads\n",
              welcomed, peers, failed, 100 * own_cpu / wall, threads);
  return failed == 0 && welcomed == static_cast<int>(peers) ? 0 : 1;
}

}  // namespace
}  // namespace vingurkas::online

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: server_load PROGRAM N [WATCHERS_PER_SESSION] [SECONDS] [SERVER_CPUS]\n";
    return 2;
  }
  return vingurkas::online::Run(argv[1], std::stoi(argv[2]), argc > 3 ? std::stoi(argv[3]) : 0,
                                argc > 4 ? std::stoi(argv[4]) : 20, argc > 5 ? argv[5] : "");
}
