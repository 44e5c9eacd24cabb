// Linked into the test programs that run SDL in their own process. SDL's D-Bus, X11 and
// driver libraries keep blocks to the end of the process, and some are unloaded before
// the leak check runs, which then cannot tell their blocks from the game's. These
// programs leave leaks to the others, which run the same game code without SDL;
// AddressSanitizer's other checks stay on.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif
