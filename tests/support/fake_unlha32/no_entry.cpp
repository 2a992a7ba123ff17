// A shared library that loads but has no Unlha.
extern "C" __attribute__((visibility("default"))) int NotTheEntryPoint() { return 0; }
