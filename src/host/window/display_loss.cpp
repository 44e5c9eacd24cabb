#include "host/window/display_loss.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace vingurkas {

namespace {

// Xlib's handlers are plain functions, so what they need stands here; there is one
// window at a time.
Display* watched_display = nullptr;
Window watched_window = 0;
std::optional<std::string> loss;
std::function<void(const std::string&)> last_words_of_run;

// Once the window is being watched, the run cannot go on after this: Xlib and the GL
// driver under SDL take a refused request as the end (the driver goes on with what the
// request did not return, and can crash) and a lost connection cannot be used again.
// What the run leaves behind is written, and the program ends.
void EndWithLastWords(const std::string& reason) {
  if (!last_words_of_run) return;
  const std::function<void(const std::string&)> last_words = std::move(last_words_of_run);
  last_words_of_run = nullptr;
  last_words(reason);
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(1);
}

int OnRefusedRequest(Display* display, XErrorEvent* error) {
  if (!loss) {
    char text[128] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    loss = std::string("the X server refused a request for it (") + text + "); another program may have closed it";
  }
  EndWithLastWords(*loss);
  return 0;
}

int OnLostConnection(Display*) {
  EndWithLastWords("the connection to the X display was lost");
  // Before the window was watched there is nothing to write.
  _exit(1);
}

}  // namespace

void CatchDisplayErrors() {
  loss.reset();
  last_words_of_run = nullptr;
  watched_display = nullptr;
  watched_window = 0;
  XSetErrorHandler(OnRefusedRequest);
  XSetIOErrorHandler(OnLostConnection);
}

void WatchDisplay(SDL_Window* window, std::function<void(const std::string& reason)> last_words) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  watched_display = info.info.x11.display;
  watched_window = info.info.x11.window;
  last_words_of_run = std::move(last_words);
  // In place of SDL's handler, which would pass the error on to this one after trying
  // to restore the display's video mode.
  XSetErrorHandler(OnRefusedRequest);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void NoteSystemEvent(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x_event = event.syswm.msg->msg.x11.event;
  if (x_event.type == DestroyNotify && x_event.xdestroywindow.window == watched_window) {
    loss = "the window was destroyed by another program";
  }
}

bool WindowStillThere() {
  if (loss) return false;
  if (watched_display == nullptr) return true;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(watched_display, watched_window, &attributes) == 0 && !loss) {
    loss = "the window was destroyed by another program";
  }
  return !loss;
}

std::optional<std::string> DisplayLoss() { return loss; }

}  // namespace vingurkas
