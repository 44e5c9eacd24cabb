#include "host/browser/browser_host.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "host/browser/browser_gamepads.h"
#include "host/browser/browser_keys.h"
#include "host/browser/browser_page.h"
#include "host/browser/browser_sound.h"
#include "host/shown_picture.h"
#include "host/heard_tones.h"
#include "host/paced_host.h"
#include "host/session_keys.h"
#include "services/machine.h"

namespace vingurkas {

namespace {

// The sync points come as in the window. A yield to the page costs far more than a
// sleep (a timer task, and the game's stack unwound and rewound), so the long gaps of a
// quiet spell are what keeps a waiting screen cheap. The first picture after one may
// come that much late; sound never does, for while a tone sounds the game counts as busy.
// A game that falls behind still yields this often, so the page can draw and take keys.
constexpr double kLongestRunMilliseconds = 15;
// Pictures are shown at most at the usual display rate.
constexpr double kFrameMilliseconds = 1000.0 / 60;

const char* EndName(EndKind kind) {
  switch (kind) {
    case EndKind::Ended: return "ended";
    case EndKind::UserBreak: return "user break";
    case EndKind::ArgumentError: return "argument error";
    case EndKind::Stopped: return "stopped";
  }
  return "ended";
}

// A text screen shows no picture: the page goes black.
bool ShowsPicture(const Display& display) {
  return display.mode != ScreenMode::Text && display.width > 0 && display.height > 0;
}

struct PendingShot {
  VirtualTime at = 0;
  int id = 0;
};

class BrowserHost final : public PacedHost {
 public:
  BrowserHost(const BrowserOptions& options, SessionKeys* session)
      : PacedHost(options.script.keys, /*keep_delivered=*/true, session), start_(options.start) {
    page::Attach(this);
  }

  void Begin(Machine& machine) override {
    machine_ = &machine;
    const page::AudioClock clock = page::ReadAudioClock();
    if (clock.sample_rate > 0) sound_.emplace(static_cast<int>(clock.sample_rate));
    last_yield_ms_ = page::NowMilliseconds();
    if (Online() != nullptr) AtSyncPoint(machine);
    PacedHost::Begin(machine);
  }

  RunReport Finish(const ProgramResult& result) override {
    ReportDueShots(machine_->display, result.at);
    for (const PendingShot& shot : shots_) {
      page::ReportShotMissed(shot.id, "the run was over at " + FormatReportSeconds(result.at) + " s");
    }
    shots_.clear();
    ended_ = true;
    RunReport report;
    if (const std::optional<std::string> problem = FinishSession(result, report)) page::ReportSessionProblem(*problem);
    page::ReportEnd(EndName(result.kind), FormatReportSeconds(result.at));
    return report;
  }

  int KeyDown(const PageKeyDown& event) {
    if (ended_) return 0;
    PageKeyResult result = translator_.KeyDown(event);
    for (const Key& key : result.keys) Press(key);
    return (result.Taken() ? kPageKeyTaken : 0) | (result.full_screen ? kPageKeyFullScreen : 0);
  }

  int GamepadConnected(int slot) { return ended_ ? 0 : gamepads_.Connected(slot); }
  int GamepadDisconnected(int slot) { return ended_ ? 0 : gamepads_.Disconnected(slot); }
  bool GamepadPressed(int slot, int button) {
    if (ended_ || machine_ == nullptr) return false;
    const std::optional<Key> key = gamepads_.Pressed(slot, button, machine_->Now());
    if (key) Press(*key);
    return key.has_value();
  }
  void GamepadReleased(int slot, int button) { gamepads_.Released(slot, button); }

  // A touch screen's arrow button went down or up: down, it gives its arrow, and held,
  // it repeats as a gamepad's d-pad arrow does, in the game's own time.
  bool TouchArrow(bool right, bool down) {
    if (ended_ || machine_ == nullptr) return false;
    const ControllerButton button = right ? ControllerButton::DpadRight : ControllerButton::DpadLeft;
    if (!down) {
      touch_arrows_.Release(kTouchScreen, button);
      return false;
    }
    const std::optional<Key> key = ControllerKey(1, button);
    Press(*key);
    touch_arrows_.Press(kTouchScreen, button, *key, machine_->Now());
    return true;
  }

  // A phone's steering button (1 or 2) went down: the key of this page's seat.
  bool TouchSteer(int button) {
    if (ended_ || machine_ == nullptr) return false;
    Press(TouchSteeringKey(Online() ? Online()->Seat() : 0, button));
    return true;
  }

  void RequestShot(int id, const char* seconds) {
    const std::optional<VirtualTime> at = ParseSeconds(seconds);
    if (!at) {
      page::ReportShotMissed(id, std::string("'") + seconds + "' is not a time in seconds");
      return;
    }
    if (ended_) {
      page::ReportShotMissed(id, "the run is over");
      return;
    }
    // The picture of a moment that has passed is gone.
    if (machine_ != nullptr && *at <= machine_->Now()) {
      page::ReportShotMissed(id, "the run is already at " + FormatReportSeconds(machine_->Now()) + " s");
      return;
    }
    const auto later = std::upper_bound(shots_.begin(), shots_.end(), *at,
                                        [](VirtualTime t, const PendingShot& shot) { return t < shot.at; });
    shots_.insert(later, {*at, id});
    // The page only runs while the game waits in a sync point, and that one plans the
    // next sync point after the wait, with this shot in view.
  }

  const std::string& Recording() {
    text_ = FormatKeyScript({start_, KeysOfRun()});
    return text_;
  }

  const std::string& ToneLog() {
    text_ = FormatToneLog(tones_.Tones());
    return text_;
  }

  const std::string& Status() {
    const VirtualTime now = machine_ != nullptr ? machine_->Now() : 0;
    const Display* display = machine_ != nullptr ? &machine_->display : nullptr;
    text_ = "{\"seconds\":" + FormatReportSeconds(now) +
            ",\"mode\":" + std::to_string(display ? static_cast<int>(display->mode) : 0) +
            ",\"width\":" + std::to_string(display ? display->width : 0) +
            ",\"height\":" + std::to_string(display ? display->height : 0) +
            ",\"pictures\":" + std::to_string(pictures_shown_) +
            ",\"syncs\":" + std::to_string(sync_points_) + ",\"waits\":" + std::to_string(waits_) +
            ",\"keys\":" + std::to_string(KeysOfRun().size()) +
            ",\"sound\":" + (sound_ ? "true" : "false") +
            ",\"framesRendered\":" + std::to_string(sound_ ? sound_->FramesRendered() : 0) +
            ",\"framesSounding\":" + std::to_string(sound_ ? sound_->FramesSounding() : 0) +
            ",\"toneFramesSkipped\":" + std::to_string(sound_ ? std::llround(sound_->ToneFramesSkipped()) : 0) +
            ",\"toneFramesHeld\":" + std::to_string(sound_ ? std::llround(sound_->ToneFramesHeld()) : 0) +
            ",\"ended\":" + (ended_ ? "true" : "false") + "}";
    return text_;
  }

 private:
  // Online, a seat's key goes to the relay, stamped where the game stands, and comes
  // back from the log; a watcher's keys go nowhere.
  // Alone, the page's keys wait for the game's next look, since the page only runs
  // while the game waits in a sync point.
  void Press(const Key& key) {
    if (Online() == nullptr) {
      pressed_.push_back(key);
    } else if (machine_ != nullptr) {
      Typed(*machine_, key);
    }
  }

  void AtSyncPoint(Machine&) override {
    ++sync_points_;
    if (Online() != nullptr) ReportSeat();
  }

  // A link that came back may have come back to another seat, or to none.
  void ReportSeat() {
    if (Online()->Seat() == seat_) return;
    seat_ = Online()->Seat();
    page::ReportSeat(seat_, Online()->Seats());
  }

  // The frontier holds the game back: whom it waits for, said once for each change and
  // taken back at the next sync point that did not wait.
  void SessionWaits(Machine&, std::optional<std::uint8_t> seats) override {
    const std::uint8_t now_waiting = seats.value_or(0);
    if (now_waiting == said_waiting_) return;
    said_waiting_ = now_waiting;
    page::ReportWaiting(now_waiting);
  }

  std::int64_t WallNanoseconds() const override { return static_cast<std::int64_t>(page::NowMilliseconds() * 1e6); }

  void TakeDueShots(Machine& machine) override { ReportDueShots(machine.display, machine.Now()); }
  std::optional<VirtualTime> NextShotDue() const override {
    if (shots_.empty()) return std::nullopt;
    return shots_.front().at;
  }

  // Yields to the page for `wait_ns` first, if that is more than 0.
  // Held d-pad and touch arrows repeat at each look that does not wait.
  bool TakeLiveKeys(Machine& machine, std::int64_t wait_ns) override {
    if (wait_ns > 0) Yield(static_cast<double>(wait_ns) / 1e6);
    if (wait_ns == 0) {
      for (const Key& key : gamepads_.Repeats(machine.Now())) Press(key);
      for (const Key& key : touch_arrows_.Due(machine.Now())) Press(key);
    }
    return DeliverPressed(machine);
  }

  // A game that falls behind still yields now and then, so the page can draw and take keys.
  bool CaughtUp(Machine& machine) override {
    if (page::NowMilliseconds() - last_yield_ms_ >= kLongestRunMilliseconds) Yield(0);
    return DeliverPressed(machine);
  }

  void AtProgramEnd(Machine& machine) override {
    PassOnTones(machine);
    Show(machine);
  }

  Activity ShowIfDue(Machine& machine, bool keys_arrived) override {
    // A picture drawn again the same is no news: the host may look in less often.
    if (machine.PictureChanged() && shown_.Matches(machine.display)) machine.TakePicture();
    const bool busy = machine.PictureChanged() || keys_arrived || machine.Now() < machine.tones.sounding_until;
    ShowPicture(machine);
    return busy ? Activity::Busy : Activity::Quiet;
  }

  // Live keys pressed since the last look; true when there were any.
  bool DeliverPressed(Machine& machine) {
    if (pressed_.empty()) return false;
    for (const Key& key : pressed_) DeliverLive(machine, key);
    pressed_.clear();
    return true;
  }

  void PassOnTones(Machine& machine) override {
    const std::vector<ToneEvent> events = machine.TakeToneEvents();
    tones_.Take(events);
    if (sound_) {
      // The page lets its sound device sleep through silence; it must be up before the tone.
      const auto starts = [](const ToneEvent& event) { return event.kind == ToneEvent::Kind::Start; };
      if (std::any_of(events.begin(), events.end(), starts)) page::WakeSound();
      sound_->Take(events);
      const page::AudioClock clock = page::ReadAudioClock();
      if (clock.sample_rate > 0) sound_->Render(machine.Now(), WallPacer(), clock);
    }
  }

  void Yield(double milliseconds) {
    ++waits_;
    page::Wait(milliseconds);
    last_yield_ms_ = page::NowMilliseconds();
  }

  void ReportDueShots(const Display& display, VirtualTime now) {
    while (!shots_.empty() && shots_.front().at <= now) {
      const PendingShot shot = shots_.front();
      shots_.erase(shots_.begin());
      if (display.width <= 0 || display.height <= 0) {
        page::ReportShotMissed(shot.id, "no graphics mode had been set");
        continue;
      }
      std::array<std::uint8_t, 256 * 3> palette{};
      for (std::size_t i = 0; i < display.palette.size(); ++i) {
        const EightBitColor color = ToEightBit(display.palette[i]);
        palette[3 * i] = color.red;
        palette[3 * i + 1] = color.green;
        palette[3 * i + 2] = color.blue;
      }
      page::ReportShot(shot.id, display.width, display.height, display.pixels.data(), palette.data());
    }
  }

  // At most once a frame, and only when there is something new to see.
  void ShowPicture(Machine& machine) {
    if (!machine.PictureChanged()) return;
    const double now = page::NowMilliseconds();
    if (now - last_shown_ms_ < kFrameMilliseconds) return;
    Show(machine);
    last_shown_ms_ = now;
  }

  void Show(Machine& machine) {
    const Display& display = machine.TakePicture();
    // Screens that wait draw the same picture again and again; showing it again would
    // only cost the page's thread and the compositor.
    if (shown_.Matches(display)) return;
    shown_.Remember(display);
    if (!ShowsPicture(display)) {
      page::ShowPicture(nullptr, 0, 0);
      return;
    }
    std::array<std::array<std::uint8_t, 4>, 256> colors{};
    for (std::size_t i = 0; i < colors.size(); ++i) {
      const EightBitColor color = ToEightBit(display.palette[i]);
      colors[i] = {color.red, color.green, color.blue, 255};
    }
    const auto count = static_cast<std::size_t>(display.width) * static_cast<std::size_t>(display.height);
    rgba_.resize(count * 4);
    for (std::size_t p = 0; p < count; ++p) {
      const std::array<std::uint8_t, 4>& color = colors[display.pixels[p]];
      std::copy(color.begin(), color.end(), rgba_.begin() + static_cast<std::ptrdiff_t>(4 * p));
    }
    page::ShowPicture(rgba_.data(), display.width, display.height);
    ++pictures_shown_;
  }

  TimeOfDay start_;
  PageKeyTranslator translator_;
  PageGamepads gamepads_;
  static constexpr int kTouchScreen = -1;  // no gamepad's slot
  HeldArrows touch_arrows_;
  std::vector<Key> pressed_;  // live keys not yet handed over, the gamepads' among them
  std::vector<PendingShot> shots_;  // in time order
  ToneTimeline tones_;
  std::optional<BrowserSound> sound_;
  Machine* machine_ = nullptr;
  double last_yield_ms_ = 0;
  double last_shown_ms_ = -kFrameMilliseconds;
  std::int64_t pictures_shown_ = 0;
  // How often the game stopped at a sync point, and yielded to the page: a waiting
  // screen that keeps the page's thread busy shows in these.
  std::int64_t sync_points_ = 0;
  std::int64_t waits_ = 0;
  bool ended_ = false;
  ShownPicture shown_;
  std::vector<std::uint8_t> rgba_;
  std::string text_;  // the last text handed to the page; it copies it at once
  std::uint8_t said_waiting_ = 0;
  int seat_ = -1;
};

BrowserHost& HostAt(void* handle) { return *static_cast<BrowserHost*>(handle); }

}  // namespace

std::optional<BrowserOptions> ReadBrowserOptions() {
  BrowserOptions options;
  if (std::optional<std::string> keys = page::Setting("keys")) {
    try {
      options.script = ParseKeyScript(*keys, "keys");
    } catch (const KeyScriptError& error) {
      page::ReportProblem(error.what());
      return std::nullopt;
    }
  }
  const std::optional<std::string> join = page::Setting("join");
  const std::optional<std::string> watch = page::Setting("watch");
  if (join || watch) {
    // The session fixes the start and takes its keys from the players.
    const char* problem = join && watch ? "join and watch: give one of them"
                          : page::Setting("keys") || page::Setting("start")
                              ? "keys and start: a page online takes both from the session"
                          : (join ? *join : *watch).empty()
                              ? (join ? "join: give the session's link (ws://HOST:PORT/KEY)"
                                      : "watch: give the session's link (ws://HOST:PORT/KEY)")
                              : nullptr;
    if (problem != nullptr) {
      page::ReportProblem(problem);
      return std::nullopt;
    }
    options.link = join ? *join : *watch;
    options.watch = !join;
    return options;
  }
  HostOptions host;
  if (std::optional<std::string> start = page::Setting("start")) {
    host.start = ParseTimeOfDay(*start);
    if (!host.start) {
      page::ReportProblem("start: '" + *start + "' is not a time of day (HH:MM:SS.cc)");
      return std::nullopt;
    }
  }
  if (!host.start && !options.script.start) host.start = ParseTimeOfDay(page::LocalTimeOfDay());
  options.start = StartTimeOf(host, options.script);
  return options;
}

std::unique_ptr<Host> MakeBrowserHost(const BrowserOptions& options, SessionKeys* session) {
  return std::make_unique<BrowserHost>(options, session);
}

}  // namespace vingurkas

using vingurkas::HostAt;

extern "C" {

EMSCRIPTEN_KEEPALIVE int vingurkas_key_down(void* host, const char* code, const char* key, const char* text,
                                            int modifiers) {
  vingurkas::PageKeyDown event;
  event.code = code;
  event.key = key;
  event.text = text;
  event.shift = (modifiers & kPageShift) != 0;
  event.ctrl = (modifiers & kPageCtrl) != 0;
  event.alt = (modifiers & kPageAlt) != 0;
  event.alt_graph = (modifiers & kPageAltGraph) != 0;
  event.meta = (modifiers & kPageMeta) != 0;
  event.num_lock = (modifiers & kPageNumLock) != 0;
  return HostAt(host).KeyDown(event);
}

EMSCRIPTEN_KEEPALIVE int vingurkas_gamepad_connected(void* host, int slot) {
  return HostAt(host).GamepadConnected(slot);
}

EMSCRIPTEN_KEEPALIVE int vingurkas_gamepad_disconnected(void* host, int slot) {
  return HostAt(host).GamepadDisconnected(slot);
}

EMSCRIPTEN_KEEPALIVE int vingurkas_gamepad_pressed(void* host, int slot, int button) {
  return HostAt(host).GamepadPressed(slot, button) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void vingurkas_gamepad_released(void* host, int slot, int button) {
  HostAt(host).GamepadReleased(slot, button);
}

EMSCRIPTEN_KEEPALIVE int vingurkas_touch_arrow(void* host, int right, int down) {
  return HostAt(host).TouchArrow(right != 0, down != 0) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int vingurkas_touch_steer(void* host, int button) {
  return HostAt(host).TouchSteer(button) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void vingurkas_request_shot(void* host, int id, const char* seconds) {
  HostAt(host).RequestShot(id, seconds);
}

EMSCRIPTEN_KEEPALIVE const char* vingurkas_recording(void* host) { return HostAt(host).Recording().c_str(); }

EMSCRIPTEN_KEEPALIVE const char* vingurkas_tone_log(void* host) { return HostAt(host).ToneLog().c_str(); }

EMSCRIPTEN_KEEPALIVE const char* vingurkas_status(void* host) { return HostAt(host).Status().c_str(); }

}  // extern "C"
