#include "server/file_sender.h"

#include <pthread.h>
#include <signal.h>
#include <sys/sendfile.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace vingurkas::server {
namespace {

// What one turn of the loop sends at most: the socket's buffer takes about this much
// on a fast link, and the session's messages get their turn between two pieces.
constexpr std::uint64_t kPiece = 1 << 20;

// sendfile has no MSG_NOSIGNAL: to a client that has gone the system answers with
// SIGPIPE at this thread as well as EPIPE. The signal is held back while it sends, and
// one it raised is taken, so that a download never ends the program.
ssize_t SendWithoutSigpipe(int socket, int file, off_t* offset, std::size_t count) {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &pipe, &before);
  const ssize_t sent = ::sendfile(socket, file, offset, count);
  const int error = errno;
  if (sent < 0 && error == EPIPE && !was_pending) {
    const timespec now{};
    sigtimedwait(&pipe, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return sent;
}

class FileSender : public std::enable_shared_from_this<FileSender> {
 public:
  FileSender(tcp::socket& socket, beast::file_posix file, std::uint64_t size,
             std::function<void(beast::error_code)> done)
      : socket_(socket), file_(std::move(file)), left_(size), done_(std::move(done)), deadline_(socket.get_executor()) {}

  void Start(std::chrono::steady_clock::time_point deadline) {
    beast::error_code error;
    socket_.non_blocking(true, error);
    if (error) return Finish(error);
    deadline_.expires_at(deadline);
    deadline_.async_wait([self = shared_from_this()](beast::error_code error) {
      if (error) return;
      self->timed_out_ = true;
      beast::error_code ignored;
      self->socket_.cancel(ignored);
    });
    Send();
  }

 private:
  void Send() {
    if (timed_out_) return Finish(beast::error::timeout);
    while (left_ > 0) {
      const ssize_t sent = SendWithoutSigpipe(socket_.native_handle(), file_.native_handle(), &offset_,
                                              static_cast<std::size_t>(std::min(left_, kPiece)));
      if (sent > 0) {
        left_ -= static_cast<std::uint64_t>(sent);
        // The next piece waits for the loop's next turn.
        return asio::post(socket_.get_executor(), [self = shared_from_this()] { self->Send(); });
      }
      if (sent < 0 && errno == EINTR) continue;
      // Only a send the socket had no room for makes the system say when it has.
      if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return WaitForRoom();
      // A file that ended before its length would leave the client waiting for the rest.
      return Finish(sent == 0 ? beast::error_code(asio::error::eof)
                              : beast::error_code(errno, beast::system_category()));
    }
    Finish({});
  }

  void WaitForRoom() {
    socket_.async_wait(tcp::socket::wait_write, [self = shared_from_this()](beast::error_code error) {
      if (error && !self->timed_out_) return self->Finish(error);
      self->Send();
    });
  }

  void Finish(beast::error_code error) {
    deadline_.cancel();
    if (done_) std::exchange(done_, nullptr)(error);
  }

  tcp::socket& socket_;
  beast::file_posix file_;
  std::uint64_t left_;
  off_t offset_ = 0;
  std::function<void(beast::error_code)> done_;
  asio::steady_timer deadline_;
  bool timed_out_ = false;
};

}  // namespace

void SendFile(tcp::socket& socket, beast::file_posix file, std::uint64_t size,
              std::chrono::steady_clock::time_point deadline, std::function<void(beast::error_code)> done) {
  std::make_shared<FileSender>(socket, std::move(file), size, std::move(done))->Start(deadline);
}

}  // namespace vingurkas::server
