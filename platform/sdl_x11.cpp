#include "platform/sdl_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <cstdlib>

#include "common/exit_status.h"

#if defined(GREYTIDE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#define GREYTIDE_WATCH_X11 1
#endif

namespace platform {

namespace {

std::atomic<bool> window_lost{false};

#ifdef GREYTIDE_WATCH_X11
void (*on_connection_lost)() = nullptr;
XID watched_window = 0;

// Called inside Xlib: it may make no X call, so it only takes note. An error about the window
// (BadWindow once another client destroyed it) means it is gone; any other is let pass, where
// Xlib would have ended the program.
int note_protocol_error(Display*, XErrorEvent* error) {
    if (error->resourceid == watched_window) window_lost.store(true);
    return 0;
}

// Xlib exits with status 1 if this returns.
int end_on_lost_connection(Display*) {
    if (on_connection_lost != nullptr) on_connection_lost();
    std::_Exit(STATUS_BREAK);
}
#endif

}  // namespace

void watch_x_connection(SDL_Window* window, void (*connection_lost)()) {
#ifdef GREYTIDE_WATCH_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    on_connection_lost = connection_lost;
    watched_window = info.info.x11.window;
    window_lost.store(false);
    XSetErrorHandler(note_protocol_error);
    XSetIOErrorHandler(end_on_lost_connection);
#else
    static_cast<void>(window);
    static_cast<void>(connection_lost);
#endif
}

bool x_window_lost() {
    return window_lost.load();
}

}  // namespace platform
