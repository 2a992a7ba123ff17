/* unlha32 — the archiver library's public entry point.
 *
 * One call runs one command of the command language (docs/command-language.md)
 * and writes its report into the caller's buffer. Texts are UTF-8.
 */
#ifndef UNLHA32_H
#define UNLHA32_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Runs `command`. Writes at most `size` bytes into `output`, always
 * NUL-terminated when size > 0. Returns 0 on success, otherwise one of the
 * UNLHA_E_* values below. `hwnd` is ignored. No state survives a call. */
__attribute__((visibility("default")))
int32_t Unlha(int32_t hwnd, const char* command, char* output, int32_t size);

#ifdef __cplusplus
}
#endif

#endif
