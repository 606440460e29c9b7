// Leaks inside the libraries we use, kept out of the leak checker's report in the sanitizer
// build: every program of that build links this, and the checker reads it at exit. Without it,
// a run that ends with such a leak ends with the checker's status 1 instead of its own.
//
// libdbus: asked for the session bus with DISPLAY set and no DBUS_SESSION_BUS_ADDRESS, it tries
// to start a bus through dbus-launch; when that fails (dbus-launch is not installed on a bare
// Debian machine) it loses a 1032-byte buffer, dbus_shutdown or not. SDL asks for the session
// bus whenever its video starts, so every run with a display ends with that leak.
// dbus_autolaunch_leak.c beside this file shows it without SDL or any code of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

// Quiet about what it left out: tests read the programs' standard error.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
