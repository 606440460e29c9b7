// The window's X connection, where SDL draws through X11. Xlib ends a program with status 1
// when the connection breaks (the X server stops, the client is killed) and on any protocol
// error nobody handles (the window destroyed by another client); status 1 means something else
// here, so the machine takes both over.
#pragma once

struct SDL_Window;

namespace platform {

// When `window` is on X11: a protocol error about the window raises the flag that
// x_window_lost() returns, and any other is ignored;
// the loss of the connection calls `connection_lost`, on the flow that made the failing X call,
// and that call must not return (Xlib cannot go on). Elsewhere nothing happens.
void watch_x_connection(SDL_Window* window, void (*connection_lost)());

// True once an X protocol error named the window: another client destroyed it.
bool x_window_lost();

}  // namespace platform
