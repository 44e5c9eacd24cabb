#include "online/page_link.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <algorithm>

#include <cstdlib>
#include <variant>
#include <vector>

#include "host/browser/browser_page.h"

namespace {

// The page's side of each call lives in online.js, as Module.page.online.

EM_JS(void, PageOpenLink, (const char* url, int url_length, const std::uint8_t* hello, int hello_length), {
  Module.page.online.open(UTF8ToString(url, url_length), HEAPU8.slice(hello, hello + hello_length));
});

// The program has taken a welcome of the link now open; from now on the page says this
// hello when the link opens again.
EM_JS(void, PageWelcomed, (const std::uint8_t* hello, int hello_length), {
  Module.page.online.welcomed(HEAPU8.slice(hello, hello + hello_length));
});

EM_JS(void, PageSendMessage, (const std::uint8_t* bytes, int length), {
  Module.page.online.send(HEAPU8.slice(bytes, bytes + length));
});

// The next message that has come, in a buffer made with _malloc whose first four bytes
// hold its length; null when none has.
EM_JS(std::uint8_t*, PageNextMessage, (), {
  const message = Module.page.online.next();
  if (!message) return 0;
  const copy = _malloc(message.length + 4);
  HEAPU32[copy >> 2] = message.length;
  HEAPU8.set(message, copy + 4);
  return copy;
});

EM_JS(int, PageLinkLost, (), { return Module.page.online.lost() ? 1 : 0; });

// Why the page gave up on a link that never reached the relay, in a buffer made with
// _malloc; null when it did reach it.
EM_JS(char*, PageLinkUnreached, (), {
  const why = Module.page.online.unreached();
  if (!why) return 0;
  const size = lengthBytesUTF8(why) + 1;
  const copy = _malloc(size);
  stringToUTF8(why, copy, size);
  return copy;
});

EM_JS(void, PageShowRoster, (const std::uint8_t* seats, int count, int watchers), {
  Module.page.online.roster(Array.from(HEAPU8.subarray(seats, seats + count)), watchers);
});

}  // namespace

namespace vingurkas::online {

PageLink::PageLink(const std::string& url, Role role) : role_(role) {
  const Bytes hello = Encode(PeerMessage{Hello{kProtocolVersion, role, VINGURKAS_VERSION}});
  PageOpenLink(url.data(), static_cast<int>(url.size()), hello.data(), static_cast<int>(hello.size()));
}

void PageLink::Send(const PeerMessage& message) {
  const Bytes bytes = Encode(message);
  PageSendMessage(bytes.data(), static_cast<int>(bytes.size()));
}

std::optional<RelayMessage> PageLink::Next(std::chrono::milliseconds wait) {
  std::uint8_t* message = PageNextMessage();
  if (message == nullptr && wait.count() > 0) {
    // The page cuts the wait short when a message comes.
    page::Wait(static_cast<double>(wait.count()));
    message = PageNextMessage();
  }
  if (message == nullptr) return std::nullopt;
  std::uint32_t length = 0;
  std::copy(message, message + 4, reinterpret_cast<std::uint8_t*>(&length));
  std::optional<RelayMessage> decoded = DecodeRelayMessage(message + 4, length);
  std::free(message);
  // A message the program cannot read is the relay breaking the rules, said as such.
  if (!decoded) return RelayMessage{End{"the relay sent a malformed message"}};
  if (const auto* welcome = std::get_if<Welcome>(&*decoded)) {
    // A link that comes back asks for this seat again.
    const Bytes hello = Encode(PeerMessage{Hello{kProtocolVersion, role_, VINGURKAS_VERSION, welcome->rejoin}});
    PageWelcomed(hello.data(), static_cast<int>(hello.size()));
  }
  return decoded;
}

bool PageLink::Lost() const { return PageLinkLost() != 0; }

std::string PageLink::Unreached() const {
  char* why = PageLinkUnreached();
  if (why == nullptr) return {};
  std::string text(why);
  std::free(why);
  return text;
}

std::unique_ptr<PageSession> JoinFromPage(const std::string& url, Role role) {
  auto peer = std::make_unique<PageSession>(url, role);
  std::variant<Welcome, std::string> welcome = AwaitWelcome(peer->link, {}, "page");
  if (const auto* why = std::get_if<std::string>(&welcome)) {
    page::ReportProblem(*why);
    return nullptr;
  }
  peer->start = StartOf(std::get<Welcome>(welcome));
  peer->driver.emplace(peer->link, PeerSession(std::get<Welcome>(welcome), {}));
  peer->driver->OnRoster([](const Roster& roster) {
    std::vector<std::uint8_t> seats;
    for (const SeatState state : roster.seats) seats.push_back(static_cast<std::uint8_t>(state));
    PageShowRoster(seats.data(), static_cast<int>(seats.size()), roster.watchers);
  });
  return peer;
}

}  // namespace vingurkas::online
