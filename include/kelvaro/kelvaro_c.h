/* Kelvaro's C interface: the cube solver of kelvaro/kelvaro.h for C and
 * for anything that calls C (games, scripting languages, other runtimes).
 * It lives in the same library, libkelvaro.
 *
 * A cube is a facelet string: 54 face letters U R F D L B, the stickers
 * U1-U9, R1-R9, F1-F9, D1-D9, L1-L9, B1-B9, each face read row by row from
 * the top left as seen in the cross-shaped net, NUL-terminated.
 *
 * Every function returns a status: 0 (KELVARO_OK) for success, one of the
 * other values below otherwise; kelvaro_status_message() words each one.
 * Texts are written into caller-provided buffers of a given size, always
 * NUL-terminated: a buffer that is too small gets the status
 * KELVARO_BUFFER_TOO_SMALL and an empty text, and nothing is ever written
 * beyond its size. A null pointer gives KELVARO_NULL_POINTER. Nothing else
 * is kept between calls but the solver's tables, which are prepared once
 * per process. Every function may be called from any thread.
 */
#ifndef KELVARO_KELVARO_C_H
#define KELVARO_KELVARO_C_H

#include <stddef.h>

#if defined(__GNUC__)
#define KELVARO_C_API __attribute__((visibility("default")))
#else
#define KELVARO_C_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum kelvaro_status {
    KELVARO_OK = 0,
    /* The text is no possible cube (the first check it fails): */
    KELVARO_TOO_SHORT = 1,      /* fewer than 54 characters */
    KELVARO_TOO_LONG = 2,       /* more than 54 characters */
    KELVARO_BAD_CHARACTER = 3,  /* a character that is not one of U R F D L B */
    KELVARO_BAD_COUNT = 4,      /* a face letter not used exactly nine times */
    KELVARO_NOT_A_CUBE = 5,     /* stickers that no real cube shows (centres misplaced or
                                   a piece with impossible colours) */
    KELVARO_EDGE_MISSING = 6,   /* an edge missing and another doubled */
    KELVARO_EDGE_FLIPPED = 7,   /* an edge flipped in place */
    KELVARO_CORNER_MISSING = 8, /* a corner missing and another doubled */
    KELVARO_CORNER_TWISTED = 9, /* a corner twisted in place */
    KELVARO_PARITY = 10,        /* two pieces swapped */
    /* The search gave up: */
    KELVARO_LENGTH_LIMIT = 11, /* no solution within max_length moves */
    KELVARO_TIME_LIMIT = 12,   /* the time limit ran out */
    KELVARO_DEPTH_LIMIT = 13,  /* the search would outgrow its record (max_length > 30) */
    /* The call itself: */
    KELVARO_BUFFER_TOO_SMALL = 14, /* the output buffer cannot hold the text */
    KELVARO_NULL_POINTER = 15,     /* a pointer argument is null */
    KELVARO_TABLES_NOT_SAVED = 16, /* the tables are ready, but some could not be saved to
                                      the cache directory (kelvaro_prepare) */
    KELVARO_UNKNOWN_MOVE = 17,     /* a move sequence holds something that is no move */
    KELVARO_INTERNAL_ERROR = 18    /* out of memory or another failure inside the library */
};

/* A buffer of this many bytes holds every solution text and facelet string. */
#define KELVARO_TEXT_SIZE 128

/* The library's version, "MAJOR.MINOR.PATCH"; a static string. */
KELVARO_C_API const char* kelvaro_version(void);

/* Prepares the tables from the cache directory `cache_dir` (each loaded from
 * its file there, or generated and saved), with the cache messages on
 * standard error and the progress lines "1", "2", "3" on standard output.
 * Only the first call of the process does the work; later calls return
 * KELVARO_OK at once. Solving without it prepares the tables from "cache"
 * under the working directory.
 * Returns KELVARO_OK, KELVARO_TABLES_NOT_SAVED (ready all the same) or
 * KELVARO_NULL_POINTER. */
KELVARO_C_API int kelvaro_prepare(const char* cache_dir);

/* As kelvaro_prepare, but each message goes to `sink` (called from one thread
 * at a time, maybe another than the caller's) with its kind (0: a cache
 * message, 1: a progress line), its NUL-terminated text (final newline
 * included) and `user`. A null sink drops the messages. */
typedef void (*kelvaro_message_sink)(int kind, const char* text, void* user);
KELVARO_C_API int kelvaro_prepare_with_sink(const char* cache_dir, kelvaro_message_sink sink,
                                            void* user);

/* Solves the cube `facelets` with at most `max_length` moves in all, giving
 * up after more than `time_limit` whole seconds; a nonzero `separator` puts
 * ". " between the phase-one and phase-two moves. Writes the solution text
 * (moves such as "R2 U' F ", a space after each) into `out`, which holds
 * `out_size` bytes. Returns KELVARO_OK, or the reason why there is none
 * (KELVARO_TOO_SHORT ... KELVARO_DEPTH_LIMIT, with an empty text), or
 * KELVARO_BUFFER_TOO_SMALL, KELVARO_NULL_POINTER, KELVARO_INTERNAL_ERROR.
 * The same input always gives the same text. */
KELVARO_C_API int kelvaro_solve(const char* facelets, int max_length, int time_limit, int separator,
                                char* out, size_t out_size);

/* Writes the facelet string of the solved cube after the moves `moves`
 * (face-turn notation: "R U R' U2", also "RUR'U'") into `out`. Returns
 * KELVARO_OK, KELVARO_UNKNOWN_MOVE, KELVARO_BUFFER_TOO_SMALL,
 * KELVARO_NULL_POINTER or KELVARO_INTERNAL_ERROR. */
KELVARO_C_API int kelvaro_scramble(const char* moves, char* out, size_t out_size);

/* A fixed English sentence for `status` (a static string, never null);
 * "unknown status" for a value that is none of the above. */
KELVARO_C_API const char* kelvaro_status_message(int status);

#ifdef __cplusplus
}
#endif

#endif /* KELVARO_KELVARO_C_H */
