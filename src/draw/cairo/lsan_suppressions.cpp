// SPDX-License-Identifier: MIT
// Under LeakSanitizer (the asan build): what the system's font configuration
// and message bus libraries allocate once and keep for the life of the
// process (cairo and Qt open the first, Qt on a desktop the second) is not
// a leak of ours, nor what the Wayland client library and Mesa's EGL keep
// for a window on a Wayland compositor. Linked into the programs and tests
// that draw text.

extern "C" const char* __lsan_default_suppressions();

extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n"
         "leak:libwayland-client.so\n"
         "leak:libEGL_mesa.so\n";
}

// The list of suppressions used is not news on every exit.
extern "C" const char* __lsan_default_options();

extern "C" __attribute__((used)) const char* __lsan_default_options() {
  return "print_suppressions=0";
}
