// The relay serving the web page: each row a request and what it gets, then the relay
// is still up and seats a player.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "online/beast.h"
#include "support/processes_test_support.h"

namespace vingurkas::online {
namespace {

using testing::Program;
using testing::RelayProgram;
using testing::ScratchDir;

// What the tests check of an HTTP answer. A status of 0 means that no whole answer could be read,
// and as no test expects 0, such a request fails its check.
struct Answer {
  unsigned status = 0;
  std::string type;
  // Kept as the header's text, apart from the body, because the answer to a HEAD states a length
  // but brings no body.
  std::string length;
  std::string location;
  std::string body;
};

// One request, its target sent exactly as given.
Answer Ask(const std::string& port, http::verb method, const std::string& target) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<std::uint16_t>(std::stoi(port))));
  const timeval limit{5, 0};
  ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  http::request<http::empty_body> request(method, target, 11);
  // The 11 above is HTTP/1.1, which requires a Host field.
  request.set(http::field::host, "127.0.0.1");
  http::write(socket, request);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // 16 MiB, well above the 300000 bytes of the largest file asked for.
  parser.body_limit(std::uint64_t{1} << 24);
  // The answer to a HEAD may give a Content-Length with no body after it. Without this the parser
  // would wait for bytes that never come; it has to be set before the read.
  parser.skip(method == http::verb::head);
  beast::error_code error;
  http::read(socket, buffer, parser, error);
  // A failed read gives the default Answer, while a failed connect or write throws.
  if (error) return {};
  const auto& response = parser.get();
  // A header that is not in the answer reads as an empty string, so the rows need no separate
  // check for its presence.
  return {response.result_int(), std::string(response[http::field::content_type]),
          std::string(response[http::field::content_length]), std::string(response[http::field::location]),
          response.body()};
}

TEST(RelaySite, ServesThePageBelowTheKeyAndNothingElse) {
  ScratchDir dir;
  const std::string site = dir / "site";
  // Makes site and sub in one call, before files are written there. sub stays empty: the rows ask
  // for it directly and use it as a folder to climb out of.
  std::filesystem::create_directories(site + "/sub");
  dir.Write("site/index.html", "<title>vingurkas</title>\n");
  // More than one piece of the streamed body, and every byte value.
  std::string wasm;
  // 7 and 256 share no factor, so any 256 steps in a row give each byte value once; i = 37 gives
  // 259 % 256 = 3.
  for (int i = 0; i < 300000; ++i) wasm += static_cast<char>(i * 7 % 256);
  dir.Write("site/vingurkas.wasm", wasm);
  // Lies beside the site folder, one step up, where the rows with ".." and the link out.txt try to
  // reach it.
  dir.Write("secret.txt", "not for the page\n");
  std::filesystem::create_symlink(dir / "secret.txt", site + "/out.txt");
  // The two links differ only in where they lead: in.html stays within the folder and is served,
  // out.txt leaves it and is forbidden.
  std::filesystem::create_symlink(site + "/index.html", site + "/in.html");
  // Opening a pipe that has no writer can block the reader, so this row also shows that the relay
  // answers and goes on to the next request.
  ASSERT_EQ(::mkfifo((site + "/pipe").c_str(), 0600), 0);

  RelayProgram relay(dir, {"--seats", "1", "--start", "08:30:00.00", "--site", site});
  ASSERT_FALSE(relay.Link().empty()) << relay.Err();
  const std::string key = "/" + relay.Key();
  // The whole output is compared, so a relay with a page prints these two lines and no more. The
  // page's address is the key with a slash after it.
  EXPECT_EQ(relay.Out(), "join " + relay.Link() + "\nopen http://127.0.0.1:" + relay.Port() + key + "/\n");

  const std::string html = "text/html; charset=utf-8";
  const std::string plain = "text/plain; charset=utf-8";
  const struct {
    http::verb method;
    std::string target;
    unsigned status;
    std::string type;
    std::string body;  // checked when not empty
  } rows[] = {
      {http::verb::get, key + "/", 200, html, "<title>vingurkas</title>\n"},
      {http::verb::get, key + "/index.html?seat=1", 200, html, "<title>vingurkas</title>\n"},
      {http::verb::get, key + "/in.html", 200, html, "<title>vingurkas</title>\n"},
      {http::verb::get, key + "/vingurkas.wasm", 200, "application/wasm", wasm},
      {http::verb::get, key + "/vingurk%61s.wasm", 200, "application/wasm", wasm},
      {http::verb::get, "/" + std::string(relay.Key().size(), 'A') + "/index.html", 403, plain, "wrong access key\n"},
      {http::verb::get, key + "x/index.html", 403, plain, "wrong access key\n"},
      {http::verb::get, "/index.html", 403, plain, "wrong access key\n"},
      // ".." goes up a folder as in a browser's address, never above the page's folder.
      {http::verb::get, key + "/../secret.txt", 404, plain, "not found\n"},
      {http::verb::get, key + "/%2e%2e/secret.txt", 404, plain, "not found\n"},
      {http::verb::get, key + "/sub/%2E%2E/%2e%2e/secret.txt", 404, plain, "not found\n"},
      {http::verb::get, key + "/sub/../index.html", 200, html, "<title>vingurkas</title>\n"},
      {http::verb::get, key + "/sub/..", 200, html, "<title>vingurkas</title>\n"},
      {http::verb::get, key + "/out.txt", 403, plain, "forbidden\n"},
      // An absolute path is still read below the folder.
      {http::verb::get, key + "//" + dir / "secret.txt", 404, plain, "not found\n"},
      {http::verb::get, key + "/sub", 404, plain, "not found\n"},
      {http::verb::get, key + "/sub/", 404, plain, "not found\n"},
      {http::verb::get, key + "/pipe", 404, plain, "not found\n"},
      {http::verb::get, key + "/missing.js", 404, plain, "not found\n"},
      {http::verb::get, key + "/index.html%00.png", 400, plain, "bad request\n"},
      {http::verb::get, key + "/%zz", 400, plain, "bad request\n"},
      {http::verb::get, key + "/index.html%4", 400, plain, "bad request\n"},
      {http::verb::get, key + "/%ff.html", 400, plain, "bad request\n"},
      {http::verb::get, key + "/%c0%af.html", 400, plain, "bad request\n"},
      {http::verb::post, key + "/index.html", 405, plain, ""},
      // Only a browser's GET of the game's own address is sent on to the page.
      {http::verb::post, key, 400, plain, "not a WebSocket request\n"},
  };
  for (const auto& row : rows) {
    const Answer answer = Ask(relay.Port(), row.method, row.target);
    // The target labels each failure, as the rows have no names.
    EXPECT_EQ(answer.status, row.status) << row.target;
    EXPECT_EQ(answer.type, row.type) << row.target;
    // An empty body in a row means "not checked", so a row cannot demand an empty one; the
    // redirect and HEAD checks below do that themselves.
    if (!row.body.empty()) {
      // Shows only the first 80 bytes on a failure, not the whole 300000 of the wasm file.
      EXPECT_TRUE(answer.body == row.body) << row.target << ": " << answer.body.substr(0, 80);
    }
  }
  for (const http::verb method : {http::verb::get, http::verb::head}) {
    // The slash matters to a browser: from an address ending in the bare key, a relative name such
    // as index.html would resolve to /index.html, which has no key and is refused above.
    const Answer moved = Ask(relay.Port(), method, key);
    EXPECT_EQ(moved.status, 301u);
    EXPECT_EQ(moved.location, key + "/");
    EXPECT_EQ(moved.body, "");
  }

  const Answer head = Ask(relay.Port(), http::verb::head, key + "/vingurkas.wasm");
  EXPECT_EQ(head.status, 200u);
  EXPECT_EQ(head.type, "application/wasm");
  // HEAD must state the full 300000 although no body follows.
  EXPECT_EQ(head.length, std::to_string(wasm.size()));
  EXPECT_EQ(head.body, "");

  // Still up, and the game's link works as before.
  const std::string keys = dir.Write("seat.keys", "1 Space\n");
  // The game's link has the same port and key as the page, so this shows that serving files leaves
  // joining intact.
  Program seat(dir, "seat", {"--headless", "--join", relay.Link(), "--keys", keys, "--until", "2"});
  ASSERT_EQ(seat.Wait(), 0) << seat.Err();
  EXPECT_TRUE(relay.Shows("seat 1 (", true));
  relay.Signal(SIGTERM);
  EXPECT_EQ(relay.Wait(), 0);
}

TEST(RelaySite, AFolderThatCannotBeServedIsRefusedBeforeListeningAndNoneServesNoPage) {
  ScratchDir dir;
  // Used twice: as a --site that exists but is not a folder, and as the peer's --keys at the end.
  const std::string file = dir.Write("index.html", "x");
  const std::string missing = dir / "missing";
  // A name's control bytes are shown escaped, never sent to the terminal.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {missing, missing}, {file, file}, {missing + "\x1b[31m", missing + "\\x1b[31m"}};
  for (const auto& [site, shown] : rows) {
    // Started as a plain Program, since the relay is to stop before it has a link to print. Port 0
    // would let the system choose a free one.
    Program relay(dir, "relay", {"--relay", "--listen", "127.0.0.1:0", "--site", site});
    EXPECT_EQ(relay.Wait(), 2) << site;
    // In the third row the name holds one escape byte, and the message must show it as the four
    // characters \x1b.
    EXPECT_EQ(relay.Err(), "vingurkas: --site: '" + shown + "' is not a folder\n");
    EXPECT_EQ(relay.Out(), "") << "nothing listened";
  }
  {
    // --site alone means the page installed with the program, which a build tree has not.
    Program relay(dir, "relay", {"--relay", "--site", "--listen", "127.0.0.1:0"});
    // The --listen that follows must be read as the next option; taken as the folder's name, it
    // would give the "is not a folder" message instead.
    EXPECT_EQ(relay.Wait(), 2);
    EXPECT_NE(relay.Err().find("--site: no web page is installed with this program (looked in "), std::string::npos)
        << relay.Err();
    EXPECT_EQ(relay.Out(), "") << "nothing listened";
  }
  {
    // Without a page the game's own address is no page either, and says so.
    RelayProgram relay(dir, {});
    // With a page this same request is answered by a 301.
    const Answer answer = Ask(relay.Port(), http::verb::get, "/" + relay.Key());
    EXPECT_EQ(answer.status, 400u);
    EXPECT_EQ(answer.body, "not a WebSocket request (this relay serves no web page)\n");
    EXPECT_EQ(Ask(relay.Port(), http::verb::get, "/" + relay.Key() + "/").status, 403u) << "nor anything below it";
  }
  // Names a folder that exists, so what is refused is the use of --site by a peer and not the
  // folder.
  Program peer(dir, "peer", {"--headless", "--keys", file, "--site", dir / ""});
  EXPECT_EQ(peer.Wait(), 2);
  EXPECT_NE(peer.Err().find("--site is for --relay"), std::string::npos) << peer.Err();
}

}  // namespace
}  // namespace vingurkas::online
