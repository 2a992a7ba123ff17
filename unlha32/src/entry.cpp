// The C entry point. Until the archive writer is in the engine, the library
// answers every command with an internal failure instead of linking the
// command layer (which needs the writer).
#include "unlha32.h"

#include "command/output_buffer.h"

extern "C" __attribute__((visibility("default"))) int32_t Unlha(int32_t /*hwnd*/, const char* /*command*/,
                                                                 char* output, int32_t size) {
  unlha::writeOutput("内部エラー: 書庫の書き込みがまだ使えません\n", output, size);
  return UNLHA_E_INTERNAL;
}
