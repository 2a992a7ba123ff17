// The C entry point: placeholder until the command layer lands.
#include "unlha32.h"

#include <cstring>

extern "C" int32_t Unlha(int32_t, const char*, char* output, int32_t size) {
  if (output != nullptr && size > 0) output[0] = '\0';
  return 1;
}
