#pragma once
// The window's display lost under the game: the X server gone (it ended, or the
// connection broke) or the window destroyed by another program. Xlib's own handlers end
// the program on the spot, taking the recording and the shots with them. Here a
// destruction seen in the window's events stops the run at the next sync point, as a
// close does; a refused request or a lost connection, after which neither Xlib nor the
// GL driver can go on, gives the run one last call to write what it leaves behind
// before the program ends with status 1.
#include <functional>
#include <optional>
#include <string>

#include <SDL2/SDL.h>

namespace vingurkas {

// Before SDL opens the display: SDL hands back the handlers it found when it closes the
// display, so these must be the ones it finds, to catch the requests that closing a
// lost window makes.
void CatchDisplayErrors();
// Watches `window`'s display from now on (X11 only; elsewhere it does nothing).
// `last_words` gets the reason when a request is refused or the connection is lost;
// the program then ends with status 1.
void WatchDisplay(SDL_Window* window, std::function<void(const std::string& reason)> last_words);
// Notes the window's destruction when an SDL_SYSWMEVENT reports it.
void NoteSystemEvent(const SDL_Event& event);
// Asks the X server whether the window is still there (one round trip): a GL driver can
// crash drawing into a window that another program has destroyed.
bool WindowStillThere();
// Why the window cannot go on; none while all is well.
std::optional<std::string> DisplayLoss();

}  // namespace vingurkas
