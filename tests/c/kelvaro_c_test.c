/* The C interface, from C11: solvers and the default solver alike, every
 * status with its message and its fixed number, texts within the buffer's
 * size and never beyond it, the reasons in words, batches, messages, null
 * pointers, the limits and the ranges of the options, the solutions'
 * numbers, verifications, the user's cache directory.
 * Takes the cache directory of the tables and a scratch directory; the
 * user's cache directory ($KELVARO_CACHE) is set to one of them, so that
 * nothing is written under the real one. */
#define _POSIX_C_SOURCE 200809L /* setenv */

#include <kelvaro/kelvaro_c.h>

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures = 0;

#define CHECK(condition)                                                                  \
    do {                                                                                  \
        if (!(condition)) {                                                               \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                                   \
        }                                                                                 \
    } while (0)

#define D_PRIME_L2 "DUUDUUDUURRRRRRBBBLFFBFFBRRUDDUDDUDDFFFLLLLLLBBRBBFLLF"
#define SOLVED "UUUUUUUUURRRRRRRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBB"
/* The solved cube less its last sticker, and less its last two. */
#define SOLVED_53 "UUUUUUUUURRRRRRRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBB"
#define SOLVED_52 "UUUUUUUUURRRRRRRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBB"
#define HARD "FLBUULFFLFDURRDBUBUUDDFFBRDDBLRDRFLLRLRULFUDRRBDBBBUFL"
#define UNLIMITED 6767

/* The numbers are part of the interface: programs store and compare them. */
_Static_assert(KELVARO_OK == 0 && KELVARO_TOO_SHORT == 1 && KELVARO_PARITY == 10, "numbers");
_Static_assert(KELVARO_LENGTH_LIMIT == 11 && KELVARO_DEPTH_LIMIT == 13, "numbers");
_Static_assert(KELVARO_BUFFER_TOO_SMALL == 14 && KELVARO_NULL_POINTER == 15, "numbers");
_Static_assert(KELVARO_TABLES_NOT_SAVED == 16 && KELVARO_UNKNOWN_MOVE == 17, "numbers");
_Static_assert(KELVARO_INTERNAL_ERROR == 18 && KELVARO_CANCELLED == 19, "numbers");
_Static_assert(KELVARO_BAD_COLORS == 20 && KELVARO_BAD_ARGUMENT == 21, "numbers");
_Static_assert(KELVARO_NOT_SOLVED == 22, "numbers");

/* Messages by kind (0 notice, 1 progress, 2 warning, 3 anything else). */
struct counts {
    int kinds[4];
    int unterminated; /* texts of a notice or warning without their final newline */
};

static void count_messages(int kind, const char* text, void* user) {
    struct counts* counts = user;
    ++counts->kinds[kind >= 0 && kind <= 2 ? kind : 3];
    const size_t length = strlen(text);
    if (kind != 1 && (length == 0 || text[length - 1] != '\n')) ++counts->unterminated;
}

/* The messages that a directory under a regular file gives: how often the
 * failure to make it is said, exactly as `expected` and in any words. */
struct blocked {
    char expected[4200];
    int exact;
    int cannot_create;
    int messages;
};

static void count_blocked(int kind, const char* text, void* user) {
    struct blocked* blocked = user;
    ++blocked->messages;
    if (kind == 2 && strcmp(text, blocked->expected) == 0) ++blocked->exact;
    if (strstr(text, "cannot create") != NULL) ++blocked->cannot_create;
}

/* Expects "cannot create cache directory DIR: Not a directory" for `dir`. */
static void expect_blocked(struct blocked* blocked, const char* dir) {
    memset(blocked, 0, sizeof *blocked);
    snprintf(blocked->expected, sizeof blocked->expected,
             "cannot create cache directory %s: Not a directory\n", dir);
}

static const struct {
    const char* cube;
    int status;
} rejected[] = {
    {"", KELVARO_TOO_SHORT},
    {"UUU", KELVARO_TOO_SHORT},
    {SOLVED "U", KELVARO_TOO_LONG},
    {SOLVED "UUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUU", KELVARO_TOO_LONG},
    {"UUUUUUUUURRRRRRRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBx", KELVARO_BAD_CHARACTER},
    {"UUUUUUUUURRRRRRRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBF", KELVARO_BAD_COUNT},
    /* centres of U and R exchanged */
    {"UUUURUUUURRRRURRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBB", KELVARO_NOT_A_CUBE},
    /* the UR edge in place of UF, the DF edge in place of DR */
    {"UUUUUUUUURRRRRRRFRFRFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBB", KELVARO_EDGE_MISSING},
    /* the UF edge flipped in place */
    {"UUUUUUUFURRRRRRRRRFUFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBB", KELVARO_EDGE_FLIPPED},
    /* the URF corner in place of UFL, the DBL corner in place of DRB */
    {"UUUUUUUUURRRRRRRRBRFFFFFFFFDDDDDDDDDLLFLLLLLLBBBBBBLBB", KELVARO_CORNER_MISSING},
    /* the URF corner twisted in place */
    {"UUUUUUUUFURRRRRRRRFFRFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBB", KELVARO_CORNER_TWISTED},
    /* the UF and UR edges swapped */
    {"UUUUUUUUURFRRRRRRRFRFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBB", KELVARO_PARITY},
};
#define REJECTED (sizeof rejected / sizeof rejected[0])

/* Each text that is no cube gets the status of the first check it fails,
 * from a solver, from the default solver and within a batch. */
static void rejections(const kelvaro_solver* solver) {
    const char* cubes[REJECTED];
    for (size_t i = 0; i < REJECTED; ++i) {
        char out[KELVARO_TEXT_SIZE] = "junk";
        int status = kelvaro_solver_solve(solver, rejected[i].cube, UNLIMITED, UNLIMITED, 1, out,
                                          sizeof out);
        if (status != rejected[i].status)
            fprintf(stderr, "case %zu: status %d, expected %d\n", i, status, rejected[i].status);
        CHECK(status == rejected[i].status);
        CHECK(out[0] == '\0');
        strcpy(out, "junk");
        CHECK(kelvaro_solve(rejected[i].cube, UNLIMITED, UNLIMITED, 1, out, sizeof out) ==
              rejected[i].status);
        CHECK(out[0] == '\0');
        cubes[i] = rejected[i].cube;
    }
    char texts[REJECTED][KELVARO_TEXT_SIZE];
    int statuses[REJECTED];
    memset(texts, '#', sizeof texts);
    CHECK(kelvaro_solver_solve_many(solver, cubes, REJECTED, UNLIMITED, UNLIMITED, 1, 2,
                                    &texts[0][0], KELVARO_TEXT_SIZE, statuses) == KELVARO_OK);
    for (size_t i = 0; i < REJECTED; ++i) {
        CHECK(statuses[i] == rejected[i].status);
        CHECK(texts[i][0] == '\0');
    }
}

static void solving(const kelvaro_solver* solver) {
    char out[KELVARO_TEXT_SIZE];
    CHECK(kelvaro_solver_solve(solver, D_PRIME_L2, UNLIMITED, UNLIMITED, 1, out, sizeof out) ==
          KELVARO_OK);
    CHECK(strcmp(out, "L2 . D ") == 0);
    CHECK(kelvaro_solver_solve(solver, D_PRIME_L2, UNLIMITED, UNLIMITED, 0, out, sizeof out) ==
          KELVARO_OK);
    CHECK(strcmp(out, "L2 D ") == 0);
    CHECK(kelvaro_solve(D_PRIME_L2, UNLIMITED, UNLIMITED, 1, out, sizeof out) == KELVARO_OK);
    CHECK(strcmp(out, "L2 . D ") == 0);

    /* The limits. */
    CHECK(kelvaro_solver_solve(solver, D_PRIME_L2, 1, UNLIMITED, 1, out, sizeof out) ==
          KELVARO_LENGTH_LIMIT);
    CHECK(out[0] == '\0');
    CHECK(kelvaro_solver_solve(solver, HARD, UNLIMITED, -1, 1, out, sizeof out) ==
          KELVARO_TIME_LIMIT);
    CHECK(kelvaro_solve(HARD, UNLIMITED, -1, 1, out, sizeof out) == KELVARO_TIME_LIMIT);
    CHECK(kelvaro_solver_solve(solver, D_PRIME_L2, 40, UNLIMITED, 1, out, sizeof out) ==
          KELVARO_OK);

    /* Scrambling, and solving what it gives. */
    CHECK(kelvaro_scramble("D' L2", out, sizeof out) == KELVARO_OK);
    CHECK(strcmp(out, D_PRIME_L2) == 0);
    CHECK(kelvaro_scramble("D' Q", out, sizeof out) == KELVARO_UNKNOWN_MOVE);
    CHECK(out[0] == '\0');
}

/* A batch answers each cube as a single solve does, in input order, on any
 * number of threads; a null entry gets its own status, and a text too long
 * for its slot leaves the slots beside it as they are. */
static void batches(const kelvaro_solver* solver) {
    enum { COUNT = 6, SLOT = 16 };
    const char* cubes[COUNT] = {D_PRIME_L2, SOLVED, NULL, "UUU", HARD, D_PRIME_L2};
    char expected[COUNT][SLOT];
    int expected_status[COUNT];
    for (size_t i = 0; i < COUNT; ++i) {
        expected_status[i] =
            cubes[i] == NULL
                ? KELVARO_NULL_POINTER
                : kelvaro_solver_solve(solver, cubes[i], 21, UNLIMITED, 0, expected[i], SLOT);
        if (cubes[i] == NULL) expected[i][0] = '\0';
    }
    /* The solutions of the solved cube (13 moves) and of HARD do not fit in 16 bytes. */
    CHECK(expected_status[0] == KELVARO_OK && strcmp(expected[0], "L2 D ") == 0);
    CHECK(expected_status[1] == KELVARO_BUFFER_TOO_SMALL);
    CHECK(expected_status[4] == KELVARO_BUFFER_TOO_SMALL);
    for (unsigned threads = 0; threads <= 3; ++threads) {
        char texts[COUNT + 1][SLOT];
        int statuses[COUNT + 1];
        memset(texts, '#', sizeof texts);
        statuses[COUNT] = -7;
        CHECK(kelvaro_solver_solve_many(solver, cubes, COUNT, 21, UNLIMITED, 0, threads,
                                        &texts[0][0], SLOT, statuses) == KELVARO_OK);
        for (size_t i = 0; i < COUNT; ++i) {
            CHECK(statuses[i] == expected_status[i]);
            CHECK(strcmp(texts[i], expected[i]) == 0);
        }
        CHECK(texts[COUNT][0] == '#' && statuses[COUNT] == -7);
    }
    int status = -7;
    CHECK(kelvaro_solver_solve_many(solver, NULL, 0, UNLIMITED, UNLIMITED, 1, 0, NULL, 0, NULL) ==
          KELVARO_OK);
    CHECK(kelvaro_solver_solve_many(solver, cubes, 1, UNLIMITED, UNLIMITED, 1, 0, NULL, 0,
                                    &status) == KELVARO_NULL_POINTER);
    CHECK(status == -7);
    /* Threads beyond the range: no cube is solved. */
    char texts[2][SLOT];
    memset(texts, '#', sizeof texts);
    CHECK(kelvaro_solver_solve_many(solver, cubes, 2, UNLIMITED, UNLIMITED, 1,
                                    KELVARO_MAX_THREADS + 1, &texts[0][0], SLOT,
                                    &status) == KELVARO_BAD_ARGUMENT);
    CHECK(texts[0][0] == '\0' && texts[1][0] == '\0' && status == -7);
    CHECK(kelvaro_solver_solve_many(solver, cubes, 1, UNLIMITED, UNLIMITED, 1, KELVARO_MAX_THREADS,
                                    &texts[0][0], SLOT, &status) == KELVARO_OK);
    CHECK(status == KELVARO_OK && strcmp(texts[0], "L2 . D ") == 0);
}

/* A text exactly as long as the buffer's room fits; one byte less gets an
 * empty text and its own status, and nothing beyond the size is written. */
static void buffer_sizes(const kelvaro_solver* solver) {
    char out[16];
    memset(out, '#', sizeof out);
    CHECK(kelvaro_solver_solve(solver, D_PRIME_L2, UNLIMITED, UNLIMITED, 1, out, 8) == KELVARO_OK);
    CHECK(strcmp(out, "L2 . D ") == 0);
    CHECK(out[8] == '#');

    memset(out, '#', sizeof out);
    CHECK(kelvaro_solve(D_PRIME_L2, UNLIMITED, UNLIMITED, 1, out, 7) == KELVARO_BUFFER_TOO_SMALL);
    CHECK(out[0] == '\0');
    CHECK(out[1] == '#' && out[7] == '#');

    memset(out, '#', sizeof out);
    CHECK(kelvaro_solver_solve(solver, D_PRIME_L2, UNLIMITED, UNLIMITED, 1, out, 0) ==
          KELVARO_BUFFER_TOO_SMALL);
    CHECK(out[0] == '#');

    char cube[54];
    CHECK(kelvaro_scramble("R", cube, sizeof cube) == KELVARO_BUFFER_TOO_SMALL);
    CHECK(cube[0] == '\0');
    /* A rejected cube leaves an empty text even in a one-byte buffer. */
    CHECK(kelvaro_solver_solve(solver, "UUU", UNLIMITED, UNLIMITED, 1, out, 1) ==
          KELVARO_TOO_SHORT);
    CHECK(out[0] == '\0');
}

/* A failed call never leaves the text of an earlier one behind. */
static void stale_texts(void) {
    char out[KELVARO_TEXT_SIZE];
    char texts[2][KELVARO_TEXT_SIZE];
    const int statuses_before[2] = {-7, -7};
    int statuses[2] = {-7, -7};
    CHECK(kelvaro_scramble("R", out, sizeof out) == KELVARO_OK);
    CHECK(kelvaro_solve(NULL, UNLIMITED, UNLIMITED, 1, out, sizeof out) == KELVARO_NULL_POINTER);
    CHECK(out[0] == '\0');
    CHECK(kelvaro_scramble("R", out, sizeof out) == KELVARO_OK);
    CHECK(kelvaro_solver_solve(NULL, D_PRIME_L2, UNLIMITED, UNLIMITED, 1, out, sizeof out) ==
          KELVARO_NULL_POINTER);
    CHECK(out[0] == '\0');
    CHECK(kelvaro_scramble("R", out, sizeof out) == KELVARO_OK);
    CHECK(kelvaro_scramble(NULL, out, sizeof out) == KELVARO_NULL_POINTER);
    CHECK(out[0] == '\0');
    memset(texts, '#', sizeof texts);
    CHECK(kelvaro_solver_solve_many(NULL, NULL, 2, UNLIMITED, UNLIMITED, 1, 0, &texts[0][0],
                                    KELVARO_TEXT_SIZE, statuses) == KELVARO_NULL_POINTER);
    CHECK(texts[0][0] == '\0' && texts[1][0] == '\0');
    CHECK(memcmp(statuses, statuses_before, sizeof statuses) == 0);
}

static void null_pointers(void) {
    char out[KELVARO_TEXT_SIZE];
    int status;
    kelvaro_solver* solver = NULL;
    CHECK(kelvaro_solver_open("cache", 0, 0, NULL, NULL, NULL) == KELVARO_NULL_POINTER);
    CHECK(kelvaro_solver_open(NULL, 0, 0, NULL, NULL, NULL) == KELVARO_NULL_POINTER);
    CHECK(kelvaro_solver_solve(NULL, D_PRIME_L2, UNLIMITED, UNLIMITED, 1, out, sizeof out) ==
          KELVARO_NULL_POINTER);
    CHECK(kelvaro_solver_solve_many(NULL, NULL, 0, UNLIMITED, UNLIMITED, 1, 0, NULL, 0, NULL) ==
          KELVARO_NULL_POINTER);
    kelvaro_solver_close(NULL);
    CHECK(kelvaro_solve(NULL, UNLIMITED, UNLIMITED, 1, out, sizeof out) == KELVARO_NULL_POINTER);
    CHECK(kelvaro_solve(D_PRIME_L2, UNLIMITED, UNLIMITED, 1, NULL, 10) == KELVARO_NULL_POINTER);
    CHECK(kelvaro_scramble(NULL, out, sizeof out) == KELVARO_NULL_POINTER);
    CHECK(kelvaro_scramble("R", NULL, 10) == KELVARO_NULL_POINTER);
    CHECK(kelvaro_solve_reason(D_PRIME_L2, UNLIMITED, UNLIMITED, 1, out, sizeof out, NULL, 10) ==
          KELVARO_NULL_POINTER);
    CHECK(kelvaro_solver_solve_reason(NULL, D_PRIME_L2, UNLIMITED, UNLIMITED, 1, NULL, 0, NULL,
                                      0) == KELVARO_NULL_POINTER);
    CHECK(kelvaro_verify(NULL, "R", out, sizeof out) == KELVARO_NULL_POINTER);
    CHECK(kelvaro_verify(SOLVED, NULL, out, sizeof out) == KELVARO_NULL_POINTER);
    CHECK(kelvaro_verify(SOLVED, "R", NULL, 10) == KELVARO_NULL_POINTER);
    CHECK(kelvaro_verify_reason(SOLVED, "R", out, sizeof out, NULL, 10) == KELVARO_NULL_POINTER);

    solver = (kelvaro_solver*)&status; /* any pointer: it must be reset */
    CHECK(kelvaro_solver_open("cache", 0, KELVARO_MAX_THREADS + 1, NULL, NULL, &solver) ==
          KELVARO_BAD_ARGUMENT);
    CHECK(solver == NULL);
}

/* The reason in words beside the status, from a solver and from the
 * default solver alike: the search's own words for a cube without a
 * solution, none for a solution, the status's sentence for a failed call. */
static void reasons(const kelvaro_solver* solver) {
    static const struct {
        const char* cube;
        int max_length;
        int time_limit;
        int status;
        const char* reason;
    } cases[] = {
        {D_PRIME_L2, UNLIMITED, UNLIMITED, KELVARO_OK, ""},
        {"UUU", UNLIMITED, UNLIMITED, KELVARO_TOO_SHORT,
         "the facelet string has 3 characters; it needs 54"},
        {SOLVED "UUUUUU", UNLIMITED, UNLIMITED, KELVARO_TOO_LONG,
         "the facelet string has 60 characters; it needs exactly 54"},
        {"UUUUUUUUURRRRRRRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBx", UNLIMITED, UNLIMITED,
         KELVARO_BAD_CHARACTER,
         "character 'x' at position 54 (facelet B9) is not a face letter (U, R, F, D, L or B)"},
        /* Characters, not bytes, are counted and named. */
        {SOLVED_53 "\xc3\xa9", UNLIMITED, UNLIMITED, KELVARO_BAD_CHARACTER,
         "character U+00E9 at position 54 (facelet B9) is not a face letter (U, R, F, D, L or "
         "B)"},
        {"\xc3\xa9" SOLVED_53, UNLIMITED, UNLIMITED, KELVARO_BAD_CHARACTER,
         "character U+00E9 at position 1 (facelet U1) is not a face letter (U, R, F, D, L or B)"},
        {SOLVED_52 "\xe2\x82\xac\xe2\x82\xac", UNLIMITED, UNLIMITED, KELVARO_BAD_CHARACTER,
         "character U+20AC at position 53 (facelet B8) is not a face letter (U, R, F, D, L or "
         "B)"},
        {SOLVED_53 "\xf0\x9f\x98\x80", UNLIMITED, UNLIMITED, KELVARO_BAD_CHARACTER,
         "character U+1F600 at position 54 (facelet B9) is not a face letter (U, R, F, D, L or "
         "B)"},
        {SOLVED_53 "\xff", UNLIMITED, UNLIMITED, KELVARO_BAD_CHARACTER,
         "character 0xFF at position 54 (facelet B9) is not a face letter (U, R, F, D, L or B)"},
        {SOLVED "\xc3\xa9", UNLIMITED, UNLIMITED, KELVARO_TOO_LONG,
         "the facelet string has 55 characters; it needs exactly 54"},
        /* A cut sequence: each of its bytes is a character alone. */
        {SOLVED_53 "\xe2\x82", UNLIMITED, UNLIMITED, KELVARO_TOO_LONG,
         "the facelet string has 55 characters; it needs exactly 54"},
        {SOLVED_52 "\xc3\xa9", UNLIMITED, UNLIMITED, KELVARO_TOO_SHORT,
         "the facelet string has 53 characters; it needs 54"},
        {D_PRIME_L2, 1, UNLIMITED, KELVARO_LENGTH_LIMIT, "no solution of at most 1 move found"},
        {HARD, UNLIMITED, -1, KELVARO_TIME_LIMIT, "the time limit of -1 seconds ran out"},
        {NULL, UNLIMITED, UNLIMITED, KELVARO_NULL_POINTER, "a pointer argument is null"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        for (int with_solver = 0; with_solver <= 1; ++with_solver) {
            char out[KELVARO_TEXT_SIZE] = "junk";
            char reason[KELVARO_REASON_SIZE] = "junk";
            const int status =
                with_solver
                    ? kelvaro_solver_solve_reason(solver, cases[i].cube, cases[i].max_length,
                                                  cases[i].time_limit, 1, out, sizeof out, reason,
                                                  sizeof reason)
                    : kelvaro_solve_reason(cases[i].cube, cases[i].max_length, cases[i].time_limit,
                                           1, out, sizeof out, reason, sizeof reason);
            if (status != cases[i].status || strcmp(reason, cases[i].reason) != 0)
                fprintf(stderr, "case %zu: status %d, reason \"%s\"\n", i, status, reason);
            CHECK(status == cases[i].status);
            CHECK(strcmp(reason, cases[i].reason) == 0);
            CHECK(strcmp(out, status == KELVARO_OK ? "L2 . D " : "") == 0);
        }
    }
    /* Every text that is no cube has words of its own. */
    for (size_t i = 0; i < REJECTED; ++i) {
        char out[KELVARO_TEXT_SIZE];
        char reason[KELVARO_REASON_SIZE] = "";
        CHECK(kelvaro_solver_solve_reason(solver, rejected[i].cube, UNLIMITED, UNLIMITED, 1, out,
                                          sizeof out, reason, sizeof reason) == rejected[i].status);
        CHECK(strlen(reason) > 0);
    }

    /* Either buffer too small: that status, both texts empty, nothing beyond the sizes. */
    char out[KELVARO_TEXT_SIZE];
    char reason[KELVARO_REASON_SIZE];
    memset(out, '#', sizeof out);
    memset(reason, '#', sizeof reason);
    CHECK(kelvaro_solver_solve_reason(solver, "UUU", UNLIMITED, UNLIMITED, 1, out, sizeof out,
                                      reason, 10) == KELVARO_BUFFER_TOO_SMALL);
    CHECK(out[0] == '\0' && reason[0] == '\0' && reason[10] == '#');
    memset(reason, '#', sizeof reason);
    CHECK(kelvaro_solve_reason(D_PRIME_L2, UNLIMITED, UNLIMITED, 1, out, 4, reason,
                               sizeof reason) == KELVARO_BUFFER_TOO_SMALL);
    CHECK(out[0] == '\0' && out[4] == '#');
    CHECK(strcmp(reason, kelvaro_status_message(KELVARO_BUFFER_TOO_SMALL)) == 0);
    /* A solution leaves an empty reason even in a one-byte buffer. */
    CHECK(kelvaro_solver_solve_reason(solver, D_PRIME_L2, UNLIMITED, UNLIMITED, 1, out, sizeof out,
                                      reason, 1) == KELVARO_OK);
    CHECK(strcmp(out, "L2 . D ") == 0 && reason[0] == '\0');
    /* A null reason buffer: the text is emptied all the same. */
    CHECK(kelvaro_solver_solve_reason(solver, D_PRIME_L2, UNLIMITED, UNLIMITED, 1, out, sizeof out,
                                      NULL, 0) == KELVARO_NULL_POINTER);
    CHECK(out[0] == '\0');
}

/* The moves of a solution text as kelvaro_solution counts them: its words
 * less the separator, and those before it. */
static void count_words(const char* text, int* moves, int* before_separator) {
    char copy[KELVARO_TEXT_SIZE];
    snprintf(copy, sizeof copy, "%s", text);
    *moves = 0;
    *before_separator = -1;
    for (char* word = strtok(copy, " "); word != NULL; word = strtok(NULL, " ")) {
        if (strcmp(word, ".") == 0)
            *before_separator = *moves;
        else
            ++*moves;
    }
}

/* The numbers of a solution beside its text, from a solver and from the
 * default solver alike: they match the text's words, the text solves the
 * cube, and a solve without a solution or a failed call gives none. */
static void structured(const kelvaro_solver* solver) {
    static const struct {
        const char* cube;
        int max_length;
        int status;
        int length;
        int phase1_length;
    } cases[] = {
        {D_PRIME_L2, UNLIMITED, KELVARO_OK, 2, 1},
        {HARD, 21, KELVARO_OK, -1, -1}, /* the numbers of its text */
        {SOLVED, UNLIMITED, KELVARO_OK, -1, -1},
        {D_PRIME_L2, 1, KELVARO_LENGTH_LIMIT, 0, 0},
        {"UUU", UNLIMITED, KELVARO_TOO_SHORT, 0, 0},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        for (int with_solver = 0; with_solver <= 1; ++with_solver) {
            kelvaro_solve_options options = KELVARO_SOLVE_OPTIONS_INIT;
            options.max_length = cases[i].max_length;
            kelvaro_solution solution = {sizeof solution, -7, -7};
            char out[KELVARO_TEXT_SIZE] = "junk";
            char reason[KELVARO_REASON_SIZE] = "junk";
            const int status =
                with_solver ? kelvaro_solver_solve_ex(solver, cases[i].cube, &options, out,
                                                      sizeof out, reason, sizeof reason, &solution)
                            : kelvaro_solve_ex(cases[i].cube, &options, out, sizeof out, reason,
                                               sizeof reason, &solution);
            if (status != cases[i].status)
                fprintf(stderr, "case %zu: status %d, \"%s\" %s\n", i, status, out, reason);
            CHECK(status == cases[i].status);
            if (status != KELVARO_OK) {
                CHECK(out[0] == '\0' && strlen(reason) > 0);
                CHECK(solution.length == 0 && solution.phase1_length == 0);
                continue;
            }
            int moves = 0;
            int phase1 = 0;
            count_words(out, &moves, &phase1);
            CHECK(solution.length == moves && solution.phase1_length == phase1);
            if (cases[i].length >= 0)
                CHECK(solution.length == cases[i].length &&
                      solution.phase1_length == cases[i].phase1_length);
            CHECK(reason[0] == '\0');
            char cube[KELVARO_TEXT_SIZE];
            CHECK(kelvaro_verify(cases[i].cube, out, cube, sizeof cube) == KELVARO_OK);
            /* Without the separator: the same moves, the same numbers. */
            char plain[KELVARO_TEXT_SIZE];
            kelvaro_solution numbers = {sizeof numbers, -7, -7};
            options.separator = 0;
            CHECK(kelvaro_solver_solve_ex(solver, cases[i].cube, &options, plain, sizeof plain,
                                          reason, sizeof reason, &numbers) == KELVARO_OK);
            CHECK(numbers.length == solution.length &&
                  numbers.phase1_length == solution.phase1_length);
            count_words(plain, &moves, &phase1);
            CHECK(moves == solution.length && phase1 == -1);
        }
    }

    /* The fast order: a solution of at most 21 moves that solves the cube. */
    {
        kelvaro_solve_options fast = KELVARO_SOLVE_OPTIONS_INIT;
        kelvaro_solution numbers = {sizeof numbers, -7, -7};
        char text[KELVARO_TEXT_SIZE];
        char words[KELVARO_REASON_SIZE];
        char cube[KELVARO_TEXT_SIZE];
        fast.fast = 1;
        fast.max_length = 21;
        CHECK(kelvaro_solver_solve_ex(solver, HARD, &fast, text, sizeof text, words, sizeof words,
                                      &numbers) == KELVARO_OK);
        CHECK(numbers.length > 0 && numbers.length <= 21);
        CHECK(kelvaro_verify(HARD, text, cube, sizeof cube) == KELVARO_OK);
    }

    /* The structs' sizes: one below this version's is refused and its
     * struct left alone, a larger one (a later header's) is read as far as
     * this version knows. */
    kelvaro_solve_options options = KELVARO_SOLVE_OPTIONS_INIT;
    kelvaro_solution solution = {sizeof solution, -7, -7};
    char out[KELVARO_TEXT_SIZE] = "junk";
    char reason[KELVARO_REASON_SIZE] = "junk";
    options.size = 0;
    CHECK(kelvaro_solver_solve_ex(solver, D_PRIME_L2, &options, out, sizeof out, reason,
                                  sizeof reason, &solution) == KELVARO_BAD_ARGUMENT);
    CHECK(out[0] == '\0' && strcmp(reason, kelvaro_status_message(KELVARO_BAD_ARGUMENT)) == 0);
    CHECK(solution.length == 0 && solution.phase1_length == 0);
    options.size = sizeof options;
    solution.size = sizeof solution - 1;
    solution.length = -7;
    CHECK(kelvaro_solve_ex(D_PRIME_L2, &options, out, sizeof out, reason, sizeof reason,
                           &solution) == KELVARO_BAD_ARGUMENT);
    CHECK(out[0] == '\0' && solution.length == -7);
    struct {
        kelvaro_solve_options options;
        int later_field;
    } later_options = {KELVARO_SOLVE_OPTIONS_INIT, 1};
    struct {
        kelvaro_solution solution;
        int later_field;
    } later_solution = {{sizeof later_solution, -7, -7}, -7};
    later_options.options.size = sizeof later_options;
    later_options.options.separator = 0;
    CHECK(kelvaro_solver_solve_ex(solver, D_PRIME_L2, &later_options.options, out, sizeof out,
                                  reason, sizeof reason, &later_solution.solution) == KELVARO_OK);
    CHECK(strcmp(out, "L2 D ") == 0 && later_solution.solution.length == 2);
    CHECK(later_solution.later_field == -7);

    /* An optimal solve: the shortest solution, without separator. */
    kelvaro_solve_options optimal = KELVARO_SOLVE_OPTIONS_INIT;
    optimal.optimal = 1;
    optimal.threads = 2;
    kelvaro_solution shortest = {sizeof shortest, -7, -7};
    CHECK(kelvaro_solver_solve_ex(solver, D_PRIME_L2, &optimal, out, sizeof out, reason,
                                  sizeof reason, &shortest) == KELVARO_OK);
    CHECK(strcmp(out, "L2 D ") == 0 && shortest.length == 2 && shortest.phase1_length == 0);

    /* Null pointers, each with an empty text and the sentence as the reason. */
    strcpy(out, "junk");
    CHECK(kelvaro_solver_solve_ex(solver, D_PRIME_L2, NULL, out, sizeof out, reason, sizeof reason,
                                  &solution) == KELVARO_NULL_POINTER);
    CHECK(out[0] == '\0' && strcmp(reason, kelvaro_status_message(KELVARO_NULL_POINTER)) == 0);
    strcpy(out, "junk");
    CHECK(kelvaro_solve_ex(D_PRIME_L2, &options, out, sizeof out, reason, sizeof reason, NULL) ==
          KELVARO_NULL_POINTER);
    CHECK(out[0] == '\0');
    CHECK(kelvaro_solver_solve_ex(NULL, D_PRIME_L2, &options, out, sizeof out, reason,
                                  sizeof reason, &solution) == KELVARO_NULL_POINTER);
    CHECK(kelvaro_solve_ex(NULL, &options, out, sizeof out, reason, sizeof reason, &solution) ==
          KELVARO_NULL_POINTER);
    /* A reason that does not fit: both texts empty, no numbers. */
    solution.size = sizeof solution;
    solution.length = -7;
    CHECK(kelvaro_solver_solve_ex(solver, D_PRIME_L2, &options, out, sizeof out, reason, 0,
                                  &solution) == KELVARO_BUFFER_TOO_SMALL);
    CHECK(out[0] == '\0' && solution.length == 0);
}

/* The ranges of the options at their edges: inside, a solve; outside, the
 * reason names the field and its value. */
static void option_ranges(const kelvaro_solver* solver) {
    static const struct {
        int max_length;
        int time_limit;
        unsigned threads;
        double budget;
        int status;
        const char* reason;
    } cases[] = {
        {UNLIMITED, UNLIMITED, 0, 0, KELVARO_OK, ""},
        {UNLIMITED, UNLIMITED, 3, 0, KELVARO_OK, ""},
        {UNLIMITED, UNLIMITED, KELVARO_MAX_THREADS, 0, KELVARO_OK, ""},
        {UNLIMITED, UNLIMITED, KELVARO_MAX_THREADS + 1, 0, KELVARO_BAD_ARGUMENT,
         "threads must be from 0 to 1024, not 1025"},
        {UNLIMITED, UNLIMITED, 1, KELVARO_MAX_BUDGET, KELVARO_OK, ""},
        {UNLIMITED, UNLIMITED, 1, 0.5, KELVARO_OK, ""},
        {UNLIMITED, UNLIMITED, 1, -1, KELVARO_BAD_ARGUMENT,
         "budget must be from 0 to 1000000 seconds, not -1"},
        {UNLIMITED, UNLIMITED, 1, KELVARO_MAX_BUDGET + 0.5, KELVARO_BAD_ARGUMENT,
         "budget must be from 0 to 1000000 seconds, not 1000000.5"},
        {INT_MAX, INT_MAX, 1, 0, KELVARO_OK, ""},
        {INT_MAX, INT_MAX, 2, 0, KELVARO_OK, ""},
        {INT_MIN, UNLIMITED, 1, 0, KELVARO_LENGTH_LIMIT,
         "no solution of at most -2147483648 moves found"},
        {0, UNLIMITED, 2, 0, KELVARO_LENGTH_LIMIT, "no solution of at most 0 moves found"},
        {UNLIMITED, INT_MIN, 1, 0, KELVARO_TIME_LIMIT,
         "the time limit of -2147483648 seconds ran out"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        for (int with_solver = 0; with_solver <= 1; ++with_solver) {
            kelvaro_solve_options options = KELVARO_SOLVE_OPTIONS_INIT;
            options.max_length = cases[i].max_length;
            options.time_limit = cases[i].time_limit;
            options.threads = cases[i].threads;
            options.budget = cases[i].budget;
            kelvaro_solution solution = {sizeof solution, -7, -7};
            char out[KELVARO_TEXT_SIZE] = "junk";
            char reason[KELVARO_REASON_SIZE] = "junk";
            /* The time limit is met by HARD, which no search solves at once. */
            const char* cube = cases[i].time_limit == INT_MIN ? HARD : D_PRIME_L2;
            const int status =
                with_solver ? kelvaro_solver_solve_ex(solver, cube, &options, out, sizeof out,
                                                      reason, sizeof reason, &solution)
                            : kelvaro_solve_ex(cube, &options, out, sizeof out, reason,
                                               sizeof reason, &solution);
            if (status != cases[i].status || strcmp(reason, cases[i].reason) != 0)
                fprintf(stderr, "case %zu: status %d, reason \"%s\"\n", i, status, reason);
            CHECK(status == cases[i].status);
            CHECK(strcmp(reason, cases[i].reason) == 0);
            CHECK(strcmp(out, status == KELVARO_OK ? "L2 . D " : "") == 0);
        }
    }
}

/* Whether moves solve a cube: the cube they leave, a status that tells
 * solved from not, and a failure for moves or cubes that are none. */
static void verification(void) {
    static const struct {
        const char* cube;
        const char* moves;
        int status;
        const char* left;
        const char* reason;
    } cases[] = {
        {D_PRIME_L2, "L2 . D ", KELVARO_OK, SOLVED, ""},
        {D_PRIME_L2, "L2D", KELVARO_OK, SOLVED, ""},
        {SOLVED, "", KELVARO_OK, SOLVED, ""},
        {SOLVED, "R U R' U' U R U' R'", KELVARO_OK, SOLVED, ""},
        {SOLVED, "D' L2", KELVARO_NOT_SOLVED, D_PRIME_L2,
         "the moves leave a cube that is not solved"},
        {D_PRIME_L2, "L2", KELVARO_NOT_SOLVED,
         "UUUUUUUUURRRRRRBBBFFFFFFRRRDDDDDDDDDLLLLLLFFFBBBBBBLLL",
         "the moves leave a cube that is not solved"},
        {D_PRIME_L2, "L2 Q", KELVARO_UNKNOWN_MOVE, "", "unknown move \"Q\""},
        {"UUU", "R", KELVARO_TOO_SHORT, "", "the facelet string has 3 characters; it needs 54"},
        {SOLVED_53 "\xc3\xa9", "", KELVARO_BAD_CHARACTER, "",
         "character U+00E9 at position 54 (facelet B9) is not a face letter (U, R, F, D, L or "
         "B)"},
        {NULL, "R", KELVARO_NULL_POINTER, "", "a pointer argument is null"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        char out[KELVARO_TEXT_SIZE] = "junk";
        char reason[KELVARO_REASON_SIZE] = "junk";
        const int status = kelvaro_verify_reason(cases[i].cube, cases[i].moves, out, sizeof out,
                                                 reason, sizeof reason);
        if (status != cases[i].status || strcmp(out, cases[i].left) != 0 ||
            strcmp(reason, cases[i].reason) != 0)
            fprintf(stderr, "case %zu: status %d, \"%s\", reason \"%s\"\n", i, status, out, reason);
        CHECK(status == cases[i].status);
        CHECK(strcmp(out, cases[i].left) == 0);
        CHECK(strcmp(reason, cases[i].reason) == 0);
        strcpy(out, "junk");
        CHECK(kelvaro_verify(cases[i].cube, cases[i].moves, out, sizeof out) == cases[i].status);
        CHECK(strcmp(out, cases[i].left) == 0);
    }

    /* The cube and the reason each need their room. */
    char out[KELVARO_TEXT_SIZE];
    char reason[KELVARO_REASON_SIZE];
    memset(out, '#', sizeof out);
    CHECK(kelvaro_verify(SOLVED, "R", out, 55) == KELVARO_NOT_SOLVED);
    CHECK(strlen(out) == 54 && out[55] == '#');
    CHECK(kelvaro_verify(SOLVED, "R", out, 54) == KELVARO_BUFFER_TOO_SMALL);
    CHECK(out[0] == '\0');
    CHECK(kelvaro_verify_reason(SOLVED, "R", out, sizeof out, reason, 10) ==
          KELVARO_BUFFER_TOO_SMALL);
    CHECK(out[0] == '\0' && reason[0] == '\0');
    CHECK(kelvaro_verify_reason(SOLVED, "R R'", out, sizeof out, reason, 1) == KELVARO_OK);
    CHECK(strcmp(out, SOLVED) == 0 && reason[0] == '\0');
}

/* Solvers on other directories: one that is made and filled, and one that
 * cannot be made, which warns and works all the same. */
static void directories(const char* scratch) {
    char path[4096];
    char out[KELVARO_TEXT_SIZE];
    struct counts counts = {{0}, 0};
    kelvaro_solver* solver = NULL;
    CHECK(kelvaro_solver_open(scratch, 0, 2, count_messages, &counts, &solver) == KELVARO_OK);
    CHECK(solver != NULL);
    kelvaro_solver_close(solver);

    snprintf(path, sizeof path, "%s/blocker", scratch);
    FILE* file = fopen(path, "w");
    CHECK(file != NULL);
    if (file != NULL) fclose(file);
    snprintf(path, sizeof path, "%s/blocker/cache", scratch);
    memset(&counts, 0, sizeof counts);
    solver = NULL;
    CHECK(kelvaro_solver_open(path, 0, 1, count_messages, &counts, &solver) ==
          KELVARO_TABLES_NOT_SAVED);
    CHECK(solver != NULL);
    CHECK(counts.kinds[2] > 0 && counts.kinds[3] == 0 && counts.unterminated == 0);
    kelvaro_solver_close(solver);

    /* The sink hears the failure once, with the path and the system's
     * reason, though every table's save fails alike. */
    struct blocked blocked;
    expect_blocked(&blocked, path);
    solver = NULL;
    CHECK(kelvaro_solver_open(path, 0, 1, count_blocked, &blocked, &solver) ==
          KELVARO_TABLES_NOT_SAVED);
    CHECK(blocked.exact == 1 && blocked.cannot_create == 1);
    if (blocked.exact != 1 || blocked.cannot_create != 1)
        fprintf(stderr, "%d messages \"%s\", %d saying \"cannot create\"\n", blocked.exact,
                blocked.expected, blocked.cannot_create);
    CHECK(kelvaro_solver_solve(solver, D_PRIME_L2, UNLIMITED, UNLIMITED, 1, out, sizeof out) ==
          KELVARO_OK);
    CHECK(strcmp(out, "L2 . D ") == 0);
    kelvaro_solver_close(solver);

    /* A null sink drops the messages, the status stays. */
    solver = NULL;
    CHECK(kelvaro_solver_open(path, 0, 1, NULL, NULL, &solver) == KELVARO_TABLES_NOT_SAVED);
    CHECK(solver != NULL);
    kelvaro_solver_close(solver);
}

/* A null directory is the user's cache directory, $KELVARO_CACHE here:
 * first one under a regular file, which the messages name, then the full
 * cache of the tables, which loads without a word. */
static void user_cache(const char* cache, const char* scratch) {
    char path[4096];
    snprintf(path, sizeof path, "%s/blocker/user-cache", scratch);
    CHECK(setenv("KELVARO_CACHE", path, 1) == 0);
    struct blocked blocked;
    expect_blocked(&blocked, path);
    kelvaro_solver* solver = NULL;
    CHECK(kelvaro_solver_open(NULL, 0, 1, count_blocked, &blocked, &solver) ==
          KELVARO_TABLES_NOT_SAVED);
    CHECK(solver != NULL);
    CHECK(blocked.exact == 1 && blocked.cannot_create == 1);
    kelvaro_solver_close(solver);
    expect_blocked(&blocked, path);
    CHECK(kelvaro_prepare_with_sink(NULL, count_blocked, &blocked) == KELVARO_TABLES_NOT_SAVED);
    CHECK(blocked.exact == 1 && blocked.cannot_create == 1);

    CHECK(setenv("KELVARO_CACHE", cache, 1) == 0);
    memset(&blocked, 0, sizeof blocked);
    solver = NULL;
    CHECK(kelvaro_solver_open(NULL, 0, 1, count_blocked, &blocked, &solver) == KELVARO_OK);
    CHECK(solver != NULL && blocked.messages == 0);
    kelvaro_solver_close(solver);
    CHECK(kelvaro_prepare(NULL) == KELVARO_OK);
}

/* Every status has its own sentence; other values one for all. */
static void status_messages(void) {
    for (int s = KELVARO_OK; s <= KELVARO_NOT_SOLVED; ++s) {
        const char* text = kelvaro_status_message(s);
        CHECK(text != NULL && strlen(text) > 0 && strcmp(text, "unknown status") != 0);
        for (int t = KELVARO_OK; t < s; ++t) CHECK(strcmp(text, kelvaro_status_message(t)) != 0);
    }
    CHECK(strcmp(kelvaro_status_message(-1), "unknown status") == 0);
    CHECK(strcmp(kelvaro_status_message(KELVARO_NOT_SOLVED + 1), "unknown status") == 0);
    CHECK(strcmp(kelvaro_status_message(KELVARO_TIME_LIMIT), "the time limit ran out") == 0);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s CACHE_DIR SCRATCH_DIR\n", argv[0]);
        return 2;
    }
    /* Whatever opens the user's cache directory opens the tables' one. */
    CHECK(setenv("KELVARO_CACHE", argv[1], 1) == 0);
    null_pointers();
    stale_texts();
    CHECK(strncmp(kelvaro_version(), "0.3.", 4) == 0);

    struct counts counts = {{0}, 0};
    kelvaro_solver* solver = NULL;
    const int opened = kelvaro_solver_open(argv[1], 0, 4, count_messages, &counts, &solver);
    CHECK(opened == KELVARO_OK);
    CHECK(solver != NULL);
    if (solver == NULL) return 1;
    CHECK(counts.kinds[3] == 0 && counts.unterminated == 0);
    /* The default solver on the same directory; a second call is at once. */
    CHECK(kelvaro_prepare(argv[1]) == KELVARO_OK);
    memset(&counts, 0, sizeof counts);
    CHECK(kelvaro_prepare_with_sink(argv[1], count_messages, &counts) == KELVARO_OK);
    CHECK(counts.kinds[0] + counts.kinds[1] + counts.kinds[2] + counts.kinds[3] == 0);

    rejections(solver);
    solving(solver);
    batches(solver);
    buffer_sizes(solver);
    reasons(solver);
    structured(solver);
    option_ranges(solver);
    verification();
    kelvaro_solver_close(solver);
    directories(argv[2]);
    user_cache(argv[1], argv[2]);
    status_messages();
    if (failures > 0) fprintf(stderr, "%d checks failed\n", failures);
    return failures == 0 ? 0 : 1;
}
