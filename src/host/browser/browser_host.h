#pragma once
// The browser host: the game in a web page at its intended pace, played from the page's
// keyboard and gamepads, heard through Web Audio. The game keeps its blocking shape; at
// its sync points the host yields to the page (the build unwinds and rewinds the game's
// stack around each yield), which is when keys come in and the picture is drawn. Virtual time
// follows the page's clock as in the window, and the page can ask for the picture at a
// virtual time, the way a headless run takes a shot.
//
// The page calls in through the functions exported below, each given the handle the host
// hands over with page::Attach.
#include <memory>
#include <optional>

#include "host/host.h"

namespace vingurkas {

class SessionKeys;

struct BrowserOptions {
  TimeOfDay start;
  KeyScript script;  // typed at its stamps beside the live keys
  // An online session to join (ws://HOST:PORT/KEY), as a seat or a watcher.
  std::string link;
  bool watch = false;
};

// The settings of the page's address: `keys` (a key script, lines and all) and `start`
// (HH:MM:SS.cc), or `join` or `watch` (a relay's link). Without a start the script's start
// line holds, else the time of day now. None, after the page has been told why, when a
// setting cannot be used.
std::optional<BrowserOptions> ReadBrowserOptions();

// `session`: the online session the page has joined (its relay fixed `start`); null
// alone. It outlives the host.
std::unique_ptr<Host> MakeBrowserHost(const BrowserOptions& options, SessionKeys* session = nullptr);

}  // namespace vingurkas

extern "C" {
// Modifier bits of vingurkas_key_down.
enum : int {
  kPageShift = 1,
  kPageCtrl = 2,
  kPageAlt = 4,
  kPageAltGraph = 8,
  kPageMeta = 16,
  kPageNumLock = 32,
};
// Result bits of vingurkas_key_down.
enum : int {
  kPageKeyTaken = 1,       // suppress the browser's own action for this press
  kPageKeyFullScreen = 2,  // the press asks for full screen or back
};

int vingurkas_key_down(void* host, const char* code, const char* key, const char* text, int modifiers);
// The page's gamepads, by their slot (Gamepad.index) and the button's place in the
// standard layout. Connected and disconnected give the controller's number (0 for none);
// pressed gives 1 when the button gave the game a key; released ends a held arrow's repeat.
int vingurkas_gamepad_connected(void* host, int slot);
int vingurkas_gamepad_disconnected(void* host, int slot);
int vingurkas_gamepad_pressed(void* host, int slot, int button);
void vingurkas_gamepad_released(void* host, int slot, int button);
// Asks for the picture at `seconds` (as a script writes them); the answer comes as
// page.shotTaken or page.shotMissed with the same id, possibly at once.
void vingurkas_request_shot(void* host, int id, const char* seconds);
// The keys handed to the game so far, as a key script that replays the run.
const char* vingurkas_recording(void* host);
// The tones started so far, in the headless tone log's format.
const char* vingurkas_tone_log(void* host);
// Virtual time, the display's size and the sound rendered, as one JSON object.
const char* vingurkas_status(void* host);
}
