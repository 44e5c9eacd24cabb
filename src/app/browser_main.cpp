// The web page's program: the game on the browser host. The page starts it once the
// player has clicked (browsers allow sound only after a gesture); whatever the address
// asks for comes from the page.
#include <emscripten/emscripten.h>

#include <memory>
#include <optional>

#include "app/game_run.h"
#include "host/browser/browser_host.h"
#include "online/page_link.h"

int main() {
  using namespace vingurkas;
  std::optional<BrowserOptions> options = ReadBrowserOptions();
  if (!options) return 2;
  // Online, the session fixes the start: nothing runs until the relay has welcomed the page.
  std::unique_ptr<online::PageSession> session;
  if (!options->link.empty()) {
    session = online::JoinFromPage(options->link, options->watch ? online::Role::Watcher : online::Role::Seat);
    if (!session) return 1;
    options->start = session->start;
  }
  const std::unique_ptr<Host> host = MakeBrowserHost(*options, session ? &*session->driver : nullptr);
  GameRun run;
  run.RunOn(*host, options->start);
  return run.result.exit_status;
}

// Lets the page say what is wrong with its address as soon as it has loaded, rather than
// after the click; main reads the settings again when the game starts.
extern "C" EMSCRIPTEN_KEEPALIVE int vingurkas_check_settings() {
  return vingurkas::ReadBrowserOptions().has_value() ? 1 : 0;
}
