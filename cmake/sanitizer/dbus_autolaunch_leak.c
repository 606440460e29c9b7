/* libdbus alone loses memory when it cannot start a session bus: the reason the sanitizer build
   keeps libdbus out of its leak reports (lsan_suppressions.cpp).

   Needs libdbus-1-dev, a display and no dbus-launch (package dbus-x11 not installed):
     gcc -fsanitize=address -g dbus_autolaunch_leak.c $(pkg-config --cflags --libs dbus-1)
     DISPLAY=:0 DBUS_SESSION_BUS_ADDRESS= ./a.out
   prints "dbus: /usr/bin/dbus-launch terminated abnormally without any error message", then
   "Direct leak of 1032 byte(s) in 1 object(s)" from realloc in libdbus-1.so (libdbus 1.14.10,
   Debian 12), and exits with 1. Without DISPLAY, libdbus does not try dbus-launch: no leak. */
#include <dbus/dbus.h>
#include <stdio.h>

int main(void) {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    if (connection != NULL) {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
    if (dbus_error_is_set(&error)) fprintf(stderr, "dbus: %s\n", error.message);
    dbus_error_free(&error);
    dbus_shutdown();
    return 0;
}
