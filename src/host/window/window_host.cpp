#include "host/window/window_host.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <thread>

#include "host/key_translator.h"
#include "host/output_file.h"
#include "host/session_keys.h"
#include "host/shot_schedule.h"
#include "host/shown_picture.h"
#include "host/stop_signals.h"
#include "host/waiting_text.h"
#include "host/window/display_loss.h"
#include "host/window/sound_device.h"
#include "host/window/window_controllers.h"
#include "host/window/window_status.h"
#include "services/machine.h"

namespace vingurkas {

namespace {

// How long the window shows that a controller came or went.
constexpr std::int64_t kNoticeNanoseconds = 3'000'000'000;
// How long an online window waits on the frontier before its title bar says for whom.
constexpr std::int64_t kWaitShownAfterNanoseconds = 500'000'000;

// What a sync point did with the picture.
enum class PictureNews {
  None,     // nothing drawn since the last picture shown
  Pending,  // drawn, but the last picture is too recent to show another
  Same,     // drawn again exactly as shown: a waiting screen that redraws itself
  Shown,    // a new picture shown
};

class SdlWindowHost final : public WindowHost {
 public:
  SdlWindowHost(const HostOptions& options, const WindowHostOptions& window, const KeyScript& script,
             std::unique_ptr<WindowPicture> picture, SessionKeys* session)
      : WindowHost(script.keys, /*keep_delivered=*/!window.record_path.empty(), session),
        clock_(window.clock),
        record_path_(window.record_path),
        shots_(options.shots),
        picture_(std::move(picture)),
        frame_ns_(1'000'000'000 / picture_->RefreshHz()) {
    std::string error;
    audio_ = SoundDevice::Open(clock_, error);
    if (!audio_) std::fprintf(stderr, "vingurkas: no sound device (%s); playing without sound\n", error.c_str());
    SDL_StartTextInput();
    controllers_.emplace();
    picture_->WatchForLoss([this](const std::string& reason) { WriteWhatIsLeft(reason); });
  }

  ~SdlWindowHost() override {
    controllers_.reset();
    audio_.reset();
    if (DisplayLoss()) {
      // Nothing more goes to a lost display: tearing down a renderer whose window is
      // gone can crash the GL driver. The program ends soon after and takes them along.
      (void)picture_.release();
      return;
    }
    picture_.reset();
    SDL_Quit();
  }

  void Begin(Machine& machine) override {
    machine_ = &machine;
    // The time of day the start hundredth left in the machine, back as the clock shows it.
    start_ = TimeOfDayFromHundredths(machine.StartUnitsSinceMidnight() * 100 / kBaseRateHz);
    PacedHost::Begin(machine);
  }

  RunReport Finish(const ProgramResult& result) override {
    RunReport report;
    report.stopped = result.kind == EndKind::Stopped;
    report.problems = WriteOutputs(result.at);
    FinishSession(result, report);
    if (const std::optional<std::string> loss = DisplayLoss()) {
      report.problems.insert(report.problems.begin(), "the window is gone: " + *loss);
      return report;
    }
    controllers_.reset();
    audio_.reset();
    picture_.reset();
    return report;
  }

  std::int64_t PicturesPresented() const override { return presented_; }
  const std::vector<StatusLine>& LinesPresented() const override { return lines_presented_; }

 private:
  // The end shots and the recording; what could not be written.
  std::vector<std::string> WriteOutputs(VirtualTime end) {
    if (machine_ != nullptr) shots_.TakeAtEnd(machine_->display, end);
    std::vector<std::string> problems = shots_.Problems();
    if (!record_path_.empty()) {
      const std::string recording = FormatKeyScript({start_, KeysOfRun()});
      if (std::optional<std::string> error = WriteOutputFile(record_path_, "recording", recording)) {
        problems.push_back(*error);
      }
    }
    return problems;
  }

  // The connection to the display is gone and the program ends as soon as this returns:
  // what the run leaves behind is written and reported here, as Finish and main would.
  void WriteWhatIsLeft(const std::string& reason) {
    const VirtualTime end = machine_ != nullptr ? machine_->Now() : 0;
    std::fprintf(stderr, "vingurkas: the window is gone: %s\n", reason.c_str());
    for (const std::string& problem : WriteOutputs(end)) std::fprintf(stderr, "vingurkas: %s\n", problem.c_str());
    std::printf("stopped at %s\n", FormatReportSeconds(end).c_str());
  }

  std::int64_t WallNanoseconds() const override { return clock_.Nanoseconds(); }

  // The frontier holds the game back: once it has for more than a moment, the title
  // bar and the lines beside the picture, outside the game's pixels, say for whom. The
  // game draws nothing meanwhile, so the window shows the lines itself as they change.
  void SessionWaits(Machine& machine, std::optional<std::uint8_t> seats) override {
    if (!seats) {
      waiting_since_ns_.reset();
      held_for_.reset();
      SetTitleNote({});
      return;
    }
    // A signal, or the window closed, stops a window that waits as one that plays.
    AtSyncPoint(machine);
    const std::int64_t now = clock_.Nanoseconds();
    if (!waiting_since_ns_) waiting_since_ns_ = now;
    if (now - *waiting_since_ns_ >= kWaitShownAfterNanoseconds) {
      held_for_ = seats;
      SetTitleNote(WaitingText(*seats));
    }
    LookAtStatus();
    if (redraw_) ShowPicture(machine);
  }

  // The lines beside the picture as they stand now; a change is drawn with the next
  // picture shown.
  void LookAtStatus() {
    const std::int64_t now = clock_.Nanoseconds();
    if (!notice_.empty() && now >= notice_until_ns_) notice_.clear();
    if (status_.Update(Online(), held_for_, notice_, now)) redraw_ = true;
  }
  void SetTitleNote(const std::string& note) {
    if (note == title_note_ || !WindowStillThere()) return;
    title_note_ = note;
    picture_->SetTitleNote(note);
  }
  void AtSyncPoint(Machine& machine) override {
    if (StopSignalled() || DisplayLoss()) machine.Stop();
  }
  void TakeDueShots(Machine& machine) override { shots_.TakeDue(machine.display, machine.Now()); }
  std::optional<VirtualTime> NextShotDue() const override { return shots_.NextDue(); }

  void PassOnTones(Machine& machine) override {
    const std::vector<ToneEvent> events = machine.TakeToneEvents();
    if (audio_) audio_->Take(events, machine.Now(), WallPacer());
  }
  // The sound device follows the pacer, which has just moved.
  void Rebased(Machine& machine) override { PassOnTones(machine); }

  // Handles the window's events, waiting up to `wait_ns` for the first; true when a key
  // was handed to the machine.
  bool TakeLiveKeys(Machine& machine, std::int64_t wait_ns) override {
    bool delivered = false;
    SDL_Event event;
    bool have = false;
    if (clock_.Jumps()) {
      // An event that has come cuts the wait short before it begins.
      have = SDL_PollEvent(&event) == 1;
      if (!have && wait_ns > 0) clock_.Jump(wait_ns);
    } else if (wait_ns >= 1'000'000) {
      have = SDL_WaitEventTimeout(&event, static_cast<int>(wait_ns / 1'000'000)) == 1;
    } else if (wait_ns > 0) {
      std::this_thread::sleep_for(std::chrono::nanoseconds(wait_ns));
    }
    if (!have) have = SDL_PollEvent(&event) == 1;
    while (have) {
      delivered = HandleEvent(machine, event) || delivered;
      have = SDL_PollEvent(&event) == 1;
    }
    // Held d-pad arrows repeat at each look that does not wait.
    if (wait_ns == 0 && controllers_) {
      for (const Key& key : controllers_->Repeats(machine.Now())) {
        Typed(machine, key);
        delivered = true;
      }
    }
    return delivered;
  }

  bool HandleEvent(Machine& machine, const SDL_Event& event) {
    switch (event.type) {
      case SDL_SYSWMEVENT:
        NoteSystemEvent(event);
        return false;
      case SDL_QUIT:
        machine.Stop();
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) machine.Stop();
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          redraw_ = true;
        }
        return false;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        redraw_ = true;
        return false;
      case SDL_KEYDOWN: {
        const KeyPress press{event.key.keysym.scancode, event.key.keysym.sym, event.key.keysym.mod};
        if (IsFullScreenToggle(press)) {
          if (event.key.repeat == 0) {
            picture_->ToggleFullScreen();
            redraw_ = true;
          }
        }
        const std::optional<Key> key = translator_.KeyDown(press);
        if (!key) return false;
        Typed(machine, *key);
        return true;
      }
      case SDL_TEXTINPUT: {
        const std::vector<Key> keys = translator_.Text(event.text.text);
        for (const Key& key : keys) Typed(machine, key);
        return !keys.empty();
      }
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED:
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        if (!controllers_) return false;
        const ControllerEvent controller = controllers_->Handle(event, machine.Now());
        if (!controller.notice.empty()) {
          notice_ = controller.notice;
          notice_until_ns_ = clock_.Nanoseconds() + kNoticeNanoseconds;
          redraw_ = true;
        }
        if (!controller.key) return false;
        Typed(machine, *controller.key);
        return true;
      }
      default:
        return false;
    }
  }

  // A new picture or live keys make the game busy; nothing new, or the same picture
  // again, quiet; a picture that must wait for its turn changes nothing.
  Activity ShowIfDue(Machine& machine, bool keys_arrived) override {
    // The window's events may have told of its loss: then it is not drawn again.
    if (DisplayLoss()) machine.Stop();
    LookAtStatus();
    const PictureNews news = ShowPicture(machine);
    if (keys_arrived || news == PictureNews::Shown) return Activity::Busy;
    return news == PictureNews::Pending ? Activity::Steady : Activity::Quiet;
  }

  // At most once a refresh, and only when there is something new to see: a picture
  // drawn again the same is not shown again, unless the window needs its picture back.
  // Where showing is slow (a software renderer on a busy computer), a quarter of a
  // refresh still goes to the game between two pictures, so the game keeps its pace.
  PictureNews ShowPicture(Machine& machine) {
    if (!machine.PictureChanged() && !redraw_) return PictureNews::None;
    const std::int64_t now = clock_.Nanoseconds();
    if (now < next_show_ns_) return PictureNews::Pending;
    const Display& display = machine.TakePicture();
    if (!redraw_ && shown_.Matches(display)) return PictureNews::Same;
    if (!WindowStillThere()) return PictureNews::None;
    std::vector<WindowPicture::Line> lines;
    for (const StatusLine& line : status_.Lines()) lines.push_back({line.text, ToArgb(DefaultPalette()[line.color])});
    picture_->Show(display, lines);
    lines_presented_ = status_.Lines();
    shown_.Remember(display);
    ++presented_;
    redraw_ = false;
    const std::int64_t done = clock_.Nanoseconds();
    next_show_ns_ = std::max(now + frame_ns_, done + frame_ns_ / 4);
    return PictureNews::Shown;
  }

  WallClock clock_;
  std::optional<std::int64_t> waiting_since_ns_;
  std::optional<std::uint8_t> held_for_;  // whom the frontier holds the game back for, once it has for a moment
  WindowStatus status_;
  std::vector<StatusLine> lines_presented_;
  std::string title_note_;
  std::string record_path_;
  ShotSchedule shots_;
  KeyTranslator translator_;
  std::unique_ptr<WindowPicture> picture_;
  ShownPicture shown_;
  std::int64_t presented_ = 0;
  std::unique_ptr<SoundDevice> audio_;
  std::optional<WindowControllers> controllers_;
  std::string notice_;  // shown beside the picture until notice_until_ns_
  std::int64_t notice_until_ns_ = 0;
  Machine* machine_ = nullptr;
  TimeOfDay start_;
  std::int64_t frame_ns_;
  std::int64_t next_show_ns_ = 0;
  bool redraw_ = true;
};

}  // namespace

TimeOfDay WindowStartTime(const HostOptions& options, const KeyScript& script) {
  if (options.start || script.start) return StartTimeOf(options, script);
  return LocalTimeOfDay();
}

std::unique_ptr<WindowHost> MakeWindowHost(const HostOptions& options, const WindowHostOptions& window,
                                                 const KeyScript& script, std::string& error, SessionKeys* session) {
  std::string reason;
  std::unique_ptr<WindowPicture> picture = WindowPicture::Open(window.window, reason);
  if (!picture) {
    error = "cannot open a window (" + reason + "); to play without a display, run with --headless";
    SDL_Quit();
    return nullptr;
  }
  return std::make_unique<SdlWindowHost>(options, window, script, std::move(picture), session);
}

}  // namespace vingurkas
