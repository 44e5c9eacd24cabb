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
Window watched_window = 0;
std::optional<std::string> loss;
std::function<void(const std::string&)> last_words_of_run;

int OnRefusedRequest(Display* display, XErrorEvent* error) {
  if (!loss) {
    char text[128] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    loss = std::string("the X server refused a request for it (") + text + "); another program may have closed it";
  }
  return 0;
}

int OnLostConnection(Display*) {
  const std::string reason = "the connection to the X display was lost";
  if (last_words_of_run) last_words_of_run(reason);
  std::fflush(stdout);
  std::fflush(stderr);
  // Xlib cannot go on after this call returns, nor may anything that would talk to it.
  _exit(1);
}

}  // namespace

void CatchDisplayErrors() {
  loss.reset();
  last_words_of_run = nullptr;
  watched_window = 0;
  XSetErrorHandler(OnRefusedRequest);
  XSetIOErrorHandler(OnLostConnection);
}

void WatchDisplay(SDL_Window* window, std::function<void(const std::string& reason)> last_words) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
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

std::optional<std::string> DisplayLoss() { return loss; }

}  // namespace vingurkas
