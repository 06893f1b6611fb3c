/* Kelvaro's C interface: the cube solver of kelvaro/kelvaro.h for C and
 * for anything that calls C (games, scripting languages, other runtimes).
 * It lives in the same library, libkelvaro.
 *
 * A cube is a facelet string: 54 face letters U R F D L B, the stickers
 * U1-U9, R1-R9, F1-F9, D1-D9, L1-L9, B1-B9, each face read row by row from
 * the top left as seen in the cross-shaped net, NUL-terminated.
 *
 * A kelvaro_solver is the library's handle: opened on a cache directory, it
 * owns that directory, its message sink and its worker threads, so that
 * several solvers in one process never meet (the tables themselves are
 * prepared once per process and shared). The calls without a handle
 * (kelvaro_prepare, kelvaro_solve) use one default solver of the library.
 *
 * Every function returns a status: 0 (KELVARO_OK) for success, one of the
 * other values below otherwise; kelvaro_status_message() words each one.
 * Texts are written into caller-provided buffers of a given size, always
 * NUL-terminated: a buffer that is too small gets the status
 * KELVARO_BUFFER_TOO_SMALL and an empty text, and nothing is ever written
 * beyond its size. A null pointer gives KELVARO_NULL_POINTER (but for a
 * cache directory, where NULL means the user's). Every call
 * that fails leaves an empty text in each output buffer given (not null,
 * size above 0), never a previous call's text (KELVARO_NOT_SOLVED is an
 * answer, not a failure: it comes with its text). The statuses are fixed
 * sentences; the *_reason and *_ex calls also give the reason in words, such as
 * "character 'x' at position 54 (facelet B9) is not a face letter (U, R, F,
 * D, L or B)" where the status says KELVARO_BAD_CHARACTER. Nothing is
 * ever written to standard output. Every function may be called from any
 * thread, except that a solver must not be closed while another thread is
 * inside a call with it.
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

/* The numbers of the statuses are fixed: a value keeps its number in every
 * later version, and new statuses are added at the end. */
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
                                      the cache directory (opening, preparing) */
    KELVARO_UNKNOWN_MOVE = 17,     /* a move sequence holds something that is no move */
    KELVARO_INTERNAL_ERROR = 18,   /* out of memory or another failure inside the library */
    /* Statuses of the library's solves and texts that no call here gives yet
       (these calls take no cancel token and no sticker symbols): */
    KELVARO_CANCELLED = 19,  /* the solve was cancelled */
    KELVARO_BAD_COLORS = 20, /* stickers that are not six symbols nine times each, with
                                distinct centres */
    /* The call itself: */
    KELVARO_BAD_ARGUMENT = 21, /* a number outside its range (a thread count above
                                  KELVARO_MAX_THREADS, a budget outside 0 ..
                                  KELVARO_MAX_BUDGET, a struct size too small) */
    /* A verification: */
    KELVARO_NOT_SOLVED = 22 /* the moves leave a cube that is not the solved one */
};

/* A buffer of this many bytes holds every solution text and facelet string. */
#define KELVARO_TEXT_SIZE 128

/* A buffer of this many bytes holds every reason text. */
#define KELVARO_REASON_SIZE 256

/* The ranges of the solve parameters, the same as in kelvaro/kelvaro.h:
 * max_length and time_limit any int (a max_length below 1 finds no
 * solution; a time limit of 0 gives up once the clock's second has changed,
 * one below 0 at once), threads 0 .. KELVARO_MAX_THREADS (0: one per usable
 * processor for a solver, all the solver's for a solve or a batch), budget
 * 0 .. KELVARO_MAX_BUDGET seconds (0: none). A number outside its range
 * gives KELVARO_BAD_ARGUMENT. */

/* The most threads a solver, a solve or a batch may use. */
#define KELVARO_MAX_THREADS 1024

/* The longest budget of a solve, in seconds. */
#define KELVARO_MAX_BUDGET 1e6

/* The default max_length and time_limit: no limit that a solve meets. */
#define KELVARO_DEFAULT_MAX_LENGTH 6767
#define KELVARO_DEFAULT_TIME_LIMIT 6767

/* The library's version, "MAJOR.MINOR.PATCH"; a static string. */
KELVARO_C_API const char* kelvaro_version(void);

/* Receives each message of the library with its kind (0: a notice of the
 * cache at work, such as "Cache table cache/twistMove was not found.
 * Recalculating.", 1: progress of a table's generation, such as the lines
 * "1", "2", "3" of the longest of the twelve tables (the acceleration
 * tables' progress messages have an empty text), 2: a warning, such as a
 * table that could not be saved), its NUL-terminated text (final newline
 * included) and the `user` pointer given with it. It is called from one
 * thread at a time, maybe another than the caller's. A null sink drops every
 * message. */
typedef void (*kelvaro_message_sink)(int kind, const char* text, void* user);

/* ---- Solvers ---- */

/* A solver; opened by kelvaro_solver_open, freed by kelvaro_solver_close. */
typedef struct kelvaro_solver kelvaro_solver;

/* Opens a solver on the cache directory `cache_dir` (NULL: the user's cache
 * directory, $KELVARO_CACHE when set and not empty, else
 * $XDG_CACHE_HOME/kelvaro when XDG_CACHE_HOME is an absolute path, else
 * $HOME/.cache/kelvaro, else "cache" under the working directory): makes the tables ready
 * (prepared in the process once, then shared) and brings the directory's
 * cache files up to date, each loaded when it holds the correct table and
 * otherwise generated and saved. A nonzero `accelerate` also prepares the
 * acceleration tables (extra files in the same directory) and solves with
 * them: the same answers, faster. `threads` is the most threads the solver
 * uses, the caller's included (0: one per usable processor). Its messages go
 * to `sink` with `user`.
 * Returns KELVARO_OK, or KELVARO_TABLES_NOT_SAVED when some tables could not
 * be saved (the solver works all the same), with the new solver in *solver;
 * otherwise KELVARO_NULL_POINTER (solver null), KELVARO_BAD_ARGUMENT
 * (threads above KELVARO_MAX_THREADS) or
 * KELVARO_INTERNAL_ERROR, with *solver set to NULL. */
KELVARO_C_API int kelvaro_solver_open(const char* cache_dir, int accelerate, unsigned threads,
                                      kelvaro_message_sink sink, void* user,
                                      kelvaro_solver** solver);

/* Solves the cube `facelets` with `solver`, with at most `max_length` moves
 * in all, giving up after more than `time_limit` whole seconds; a nonzero
 * `separator` puts ". " between the phase-one and phase-two moves. Writes
 * the solution text (moves such as "R2 U' F ", a space after each) into
 * `out`, which holds `out_size` bytes. Returns KELVARO_OK, or the reason why
 * there is none (KELVARO_TOO_SHORT ... KELVARO_DEPTH_LIMIT, with an empty
 * text), or KELVARO_BUFFER_TOO_SMALL, KELVARO_NULL_POINTER,
 * KELVARO_INTERNAL_ERROR. The same input always gives the same text. */
KELVARO_C_API int kelvaro_solver_solve(const kelvaro_solver* solver, const char* facelets,
                                       int max_length, int time_limit, int separator, char* out,
                                       size_t out_size);

/* As kelvaro_solver_solve, and writes into `reason`, which holds
 * `reason_size` bytes, why there is no solution in words: for the statuses
 * KELVARO_TOO_SHORT ... KELVARO_DEPTH_LIMIT the search's own reason (which
 * piece or character is at fault and where, or the limit with its value,
 * such as "no solution of at most 5 moves found"), for a failure of the call
 * itself the sentence of kelvaro_status_message(), and an empty text with
 * KELVARO_OK. A reason that does not fit gives KELVARO_BUFFER_TOO_SMALL with
 * both texts empty (KELVARO_REASON_SIZE bytes always suffice); a null
 * reason gives KELVARO_NULL_POINTER. */
KELVARO_C_API int kelvaro_solver_solve_reason(const kelvaro_solver* solver, const char* facelets,
                                              int max_length, int time_limit, int separator,
                                              char* out, size_t out_size, char* reason,
                                              size_t reason_size);

/* Solves the `count` cubes facelets[0 .. count) with `solver` on `threads`
 * threads (0: all the solver's; never more than it has), each exactly as
 * kelvaro_solver_solve does with the same arguments: the text of cube i goes
 * to the `text_size` bytes at out + i * text_size (KELVARO_TEXT_SIZE always
 * suffice) and its status to statuses[i]; a null facelets[i] gets
 * KELVARO_NULL_POINTER. Returns KELVARO_OK when every cube has its status,
 * else KELVARO_NULL_POINTER (solver, or with count > 0 facelets, out or
 * statuses, null), KELVARO_BAD_ARGUMENT (threads above KELVARO_MAX_THREADS)
 * or KELVARO_INTERNAL_ERROR, with every text empty (when out is given) and
 * the statuses as they were. */
KELVARO_C_API int kelvaro_solver_solve_many(const kelvaro_solver* solver,
                                            const char* const* facelets, size_t count,
                                            int max_length, int time_limit, int separator,
                                            unsigned threads, char* out, size_t text_size,
                                            int* statuses);

/* The options of kelvaro_solver_solve_ex and kelvaro_solve_ex. Start from
 * KELVARO_SOLVE_OPTIONS_INIT, which sets `size` and every default, and set
 * the fields wanted:
 *     kelvaro_solve_options options = KELVARO_SOLVE_OPTIONS_INIT;
 *     options.max_length = 20;
 * `size` tells the library which fields the program knows: later versions
 * only add fields at the end and give those beyond `size` their defaults. */
typedef struct kelvaro_solve_options {
    size_t size;      /* sizeof(kelvaro_solve_options), at least this version's */
    int max_length;   /* at most this many moves in all */
    int time_limit;   /* give up after more than this many whole seconds */
    int separator;    /* nonzero: ". " between the phase-one and phase-two moves */
    unsigned threads; /* threads that search the cube together (1: the caller's
                         alone, 0: all the solver's; never more than it has);
                         the text is the same for every count */
    double budget;    /* seconds spent looking for shorter solutions, counted
                         from the start of the solve (0: none); the answer is
                         the shortest text found, exactly what max_length = its
                         length gives */
    int fast;         /* nonzero: the fast search order (SolveOptions::fast of the
                         C++ interface): the cube searched along its three axes and
                         as its inverse at once, short solutions far sooner, answers
                         of their own */
    int optimal;      /* nonzero: a shortest solution, proven shortest, without
                         separator (SolveOptions::optimal in kelvaro.h); with a
                         budget, the shortest found when it is spent */
} kelvaro_solve_options;

/* Every default of a kelvaro_solve_options: the limits of
 * kelvaro_solver_solve with no limit met, the separator, one thread, no
 * budget, the two-phase search in its default order. */
#define KELVARO_SOLVE_OPTIONS_INIT                                                                \
    {                                                                                             \
        sizeof(kelvaro_solve_options), KELVARO_DEFAULT_MAX_LENGTH, KELVARO_DEFAULT_TIME_LIMIT, 1, \
            1, 0.0, 0, 0                                                                          \
    }

/* The numbers of a solution beside its text. The caller sets `size` to
 * sizeof(kelvaro_solution); the library writes the fields within it (later
 * versions only add fields at the end). */
typedef struct kelvaro_solution {
    size_t size;       /* sizeof(kelvaro_solution), at least this version's */
    int length;        /* the solution's moves in all; 0 without a solution */
    int phase1_length; /* its phase-one moves, the first ones of the text (0
                          for an optimal solve) */
} kelvaro_solution;

/* Solves as kelvaro_solver_solve_reason does, with `options`, and writes the
 * solution's numbers into *solution. The words of the text (split at its
 * spaces) are the solution's moves in order, such as "R", "R2" and "R'",
 * with the word "." between the two phases when options->separator is
 * nonzero: solution->length moves, the first solution->phase1_length of
 * them phase one's. A solve without a solution leaves both numbers 0.
 * Returns what kelvaro_solver_solve_reason returns, and
 * KELVARO_BAD_ARGUMENT for options outside their ranges, with a reason that
 * names the field and its value (such as "budget must be from 0 to 1000000
 * seconds, not -1"), or for a `size` below this version's struct (the
 * reason is then the status's sentence, and a kelvaro_solution too small
 * is not written). Any pointer null gives
 * KELVARO_NULL_POINTER. */
KELVARO_C_API int kelvaro_solver_solve_ex(const kelvaro_solver* solver, const char* facelets,
                                          const kelvaro_solve_options* options, char* out,
                                          size_t out_size, char* reason, size_t reason_size,
                                          kelvaro_solution* solution);

/* Joins the solver's threads and frees it. Does nothing for NULL. */
KELVARO_C_API void kelvaro_solver_close(kelvaro_solver* solver);

/* ---- The default solver ---- */

/* Makes the tables ready for kelvaro_solve and brings the cache files of
 * `cache_dir` (NULL: the user's cache directory, as for
 * kelvaro_solver_open) up to date, as opening a solver does, with the cache messages
 * on standard error (progress is not shown). A later call on a directory
 * already prepared returns KELVARO_OK at once. Solving without it prepares
 * the tables from "cache" under the working directory.
 * Returns KELVARO_OK, KELVARO_TABLES_NOT_SAVED (ready all the same) or
 * KELVARO_INTERNAL_ERROR. */
KELVARO_C_API int kelvaro_prepare(const char* cache_dir);

/* As kelvaro_prepare, but each message goes to `sink` with `user`. */
KELVARO_C_API int kelvaro_prepare_with_sink(const char* cache_dir, kelvaro_message_sink sink,
                                            void* user);

/* As kelvaro_solver_solve, with the default solver. */
KELVARO_C_API int kelvaro_solve(const char* facelets, int max_length, int time_limit, int separator,
                                char* out, size_t out_size);

/* As kelvaro_solver_solve_reason, with the default solver. */
KELVARO_C_API int kelvaro_solve_reason(const char* facelets, int max_length, int time_limit,
                                       int separator, char* out, size_t out_size, char* reason,
                                       size_t reason_size);

/* As kelvaro_solver_solve_ex, with the default solver (options->threads 0:
 * one per usable processor). */
KELVARO_C_API int kelvaro_solve_ex(const char* facelets, const kelvaro_solve_options* options,
                                   char* out, size_t out_size, char* reason, size_t reason_size,
                                   kelvaro_solution* solution);

/* ---- Moves ---- */

/* Writes the facelet string of the solved cube after the moves `moves`
 * (face-turn notation: "R U R' U2", also "RUR'U'") into `out`. Returns
 * KELVARO_OK, KELVARO_UNKNOWN_MOVE, KELVARO_BUFFER_TOO_SMALL,
 * KELVARO_NULL_POINTER or KELVARO_INTERNAL_ERROR. */
KELVARO_C_API int kelvaro_scramble(const char* moves, char* out, size_t out_size);

/* Whether the moves `moves` solve the cube `facelets`: makes them on it (in
 * the notation of kelvaro_scramble; a solution text, its "." included, is
 * read too) and writes the facelet string of the cube they leave into
 * `out`. Returns KELVARO_OK when that is the solved cube and
 * KELVARO_NOT_SOLVED when it is another one, each with its text; otherwise
 * an empty text and KELVARO_UNKNOWN_MOVE, the status of a facelet string
 * that is no possible cube (KELVARO_TOO_SHORT ... KELVARO_PARITY),
 * KELVARO_BUFFER_TOO_SMALL, KELVARO_NULL_POINTER or KELVARO_INTERNAL_ERROR. */
KELVARO_C_API int kelvaro_verify(const char* facelets, const char* moves, char* out,
                                 size_t out_size);

/* As kelvaro_verify, and writes into `reason`, which holds `reason_size`
 * bytes, why the moves do not solve the cube in words: the move that is
 * none (such as `unknown move "Q"`) or why the facelet string is no cube,
 * the status's sentence for KELVARO_NOT_SOLVED and for a failure of the
 * call itself, and an empty text with KELVARO_OK. Buffers that are too
 * small or null are answered as by kelvaro_solver_solve_reason. */
KELVARO_C_API int kelvaro_verify_reason(const char* facelets, const char* moves, char* out,
                                        size_t out_size, char* reason, size_t reason_size);

/* A fixed English sentence for `status` (a static string, never null);
 * "unknown status" for a value that is none of the above. */
KELVARO_C_API const char* kelvaro_status_message(int status);

#ifdef __cplusplus
}
#endif

#endif /* KELVARO_KELVARO_C_H */
