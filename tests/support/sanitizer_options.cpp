// Built into every test program of a sanitized build: the options the
// sanitizer runtimes read at start-up.

// LeakSanitizer of this compiler crashes while it scans the thread-local
// storage of a library loaded with dlopen (the tests load libunlha32.so).
// Leaks are still found; thread-local slots are just not scanned as roots.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
