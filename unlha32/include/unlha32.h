/* unlha32 — the archiver library's public entry point.
 *
 * One call runs one command of the command language (docs/command-language.md)
 * and writes its report into the caller's buffer (Unlha, UnlhaWithProgress)
 * or hands it over whole (UnlhaWithReport). Texts are UTF-8.
 *
 * The report is in Japanese. Its first line is the short summary of what was
 * done or, after a failure, its reason naming the file or member once; it is
 * at most 118 bytes, so that a 120-byte buffer holds it whole. A whole
 * report ends with a line break. A report that does not fit is cut at a
 * character boundary (at the end of a line where one fits) and ends, without
 * a line break, with the line "（以下 N バイト省略）", N being the bytes left
 * out; a buffer of (bytes received) + N + 1 then holds the whole report.
 * That line needs a buffer of at least 31 + D bytes, D being the digits of
 * N (33 bytes for a cut of tens of bytes, 34 for hundreds, measured); a
 * smaller buffer gets the report cut without it. The smallest useful buffer
 * is 120 bytes: it holds the first line whole. A caller that wants the whole
 * report calls UnlhaWithReport instead, which never cuts.
 *
 * The library is libunlha32.so.N, N being UNLHA32_VERSION_MAJOR; only the
 * functions declared here are exported.
 *
 * Names. A command's file names are the file system's bytes as they are
 * (UTF-8 on a usual Unix system); member patterns are UTF-8. Member names
 * are read in the encoding of their archive (docs/names.md, switch -n).
 * Reports are UTF-8 throughout: a name's bytes that are not UTF-8 appear as
 * \xHH (docs/results.md).
 *
 * Times. Member times are restored to the second. The header fields hold
 * 1970 to 2106; level 2 headers keep any other time exactly
 * (docs/command-language.md, -h). Listings show local time.
 *
 * Threads. Calls may run at the same time on any threads: they share no
 * state. Two calls that update one archive take turns on its lock
 * (UNLHA_E_LOCKED after a minute); a reader sees the whole old or the whole
 * new archive. The callback of a call runs on that call's thread only.
 *
 * The process. A call changes nothing of its caller's process that outlives
 * it. While a call has a file under a temporary name (on a file system
 * without unnamed files, or while a finished file takes an old one's place),
 * a handler stands on SIGINT, SIGTERM and SIGHUP, only where the signal has
 * its default action: it removes the file and then ends the process as the
 * signal would have. Once no such file exists, at the latest when the call
 * returns, the previous action is put back (an action the caller set
 * meanwhile is left as it is). The umask is read, not changed, where /proc
 * tells it; elsewhere it is set and put back at once. The verb p writes to
 * descriptor 1, the process's standard output; no other verb writes to a
 * standard stream. The current folder and the environment are only read.
 */
#ifndef UNLHA32_H
#define UNLHA32_H

#include <stdint.h>

#include "unlha32_version.h"

#define UNLHA32_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Results of Unlha (docs/results.md). When several members fail in one call,
 * the result is that of the first failure; the report names every one. */
enum {
  UNLHA_OK = 0,                  /* done */
  UNLHA_E_BAD_COMMAND = 1,       /* unknown verb or switch, missing operand, unclosed quote */
  UNLHA_E_ARCHIVE_NOT_FOUND = 2, /* the archive to read does not exist (or its folder, for packing) */
  UNLHA_E_NO_MATCH = 3,          /* a name to pack or a member pattern matched nothing */
  UNLHA_E_READ = 4,              /* a file or the archive could not be read */
  UNLHA_E_CRC = 5,               /* a member's data does not match its CRC */
  UNLHA_E_WRITE = 6,             /* a file, folder or the new archive could not be written */
  UNLHA_E_KEPT_NEWER = 7,        /* a file on disk is newer than its archived copy and was kept */
  UNLHA_E_CORRUPT = 8,           /* the archive is damaged, truncated or no archive at all */
  UNLHA_E_UNKNOWN_METHOD = 9,    /* a member is packed with a method this library cannot decode */
  UNLHA_E_UNSAFE_NAME = 10,      /* a member was refused: "..", a link leading out, a path through a link */
  UNLHA_E_AMBIGUOUS_NAME = 11,   /* no longer returned: names are taken exactly, case and all */
  UNLHA_E_DUPLICATE_NAME = 12,   /* two different files would be stored under one member name */
  UNLHA_E_INTERNAL = 13,         /* out of memory or another unexpected failure */
  UNLHA_E_OVERWRITTEN = 14,      /* extraction wrote one file twice: a later member of its name won */
  UNLHA_E_CANCELLED = 15,        /* the progress callback asked the call to stop */
  UNLHA_E_CHANGED = 16,          /* a file to pack changed size while it was read */
  UNLHA_E_LOCKED = 17            /* another call kept the archive locked for its update longer than a minute */
};

/* Runs `command`. Writes at most `size` bytes into `output`, always
 * NUL-terminated when size > 0 (nothing is written when size <= 0 or output is
 * NULL). Returns UNLHA_OK on success, otherwise one of the UNLHA_E_* values.
 * `hwnd` is ignored. No state survives a call (see "The process" above); no
 * exception leaves it. */
UNLHA32_API int32_t Unlha(int32_t hwnd, const char* command, char* output, int32_t size);

/* Told how far a call of UnlhaWithProgress has come: `member` is the member
 * (or file) being worked on, UTF-8 as the listing shows it (bytes that are not
 * UTF-8 and control characters as \xHH, at most 4,096 bytes, a longer name
 * cut in its middle), "" before the first; `done` of `total`
 * bytes are through. `total` is 0 while the job is being planned and then
 * stays fixed; `done` only grows and never exceeds it. Both count the data of
 * the members: the files read when packing, the bytes written when
 * extracting or checked when testing. `member` is valid during the call only.
 * Return 0 to go on, anything else to cancel. */
typedef int32_t (*UnlhaProgressCallback)(void* context, const char* member, uint64_t done, uint64_t total);

/* Runs `command` as Unlha does and reports its progress to `callback`, which
 * is called on the thread that called UnlhaWithProgress, never on another,
 * about every 50 ms while the command runs (a command that ends sooner may
 * not call it at all), and not after the call has returned. After the
 * callback answered non-zero the call ends within 200 ms with
 * UNLHA_E_CANCELLED and the report "キャンセルしました。": a cancelled packing
 * leaves the old archive as it was and no new file; a cancelled extraction
 * keeps the files already written whole and leaves no partial one. A command
 * that had already got done when it noticed the cancel returns its own
 * result. With a NULL callback this is Unlha. */
UNLHA32_API int32_t UnlhaWithProgress(int32_t hwnd, const char* command, char* output, int32_t size,
                                      UnlhaProgressCallback callback, void* context);

/* Runs `command` as UnlhaWithProgress does and hands back the whole report, however long:
 * *report receives a NUL-terminated UTF-8 text allocated by the library (NULL when report is NULL
 * or memory ran out), to be freed with UnlhaFreeReport; *report_size (when not NULL) its size in
 * bytes without the NUL. The result is the command's own, also when memory for the copy of the
 * report ran out (then *report is NULL and *report_size 0); with report NULL, *report_size still
 * receives the size of the report that was not handed over. */
UNLHA32_API int32_t UnlhaWithReport(int32_t hwnd, const char* command, UnlhaProgressCallback callback, void* context,
                                    char** report, uint64_t* report_size);

/* Frees a report of UnlhaWithReport; NULL is ignored. */
UNLHA32_API void UnlhaFreeReport(char* report);

#ifdef __cplusplus
}
#endif

#endif
