/* The C interface, from C11: every status with its message, texts within
 * the buffer's size and never beyond it, null pointers, the limits. Takes the
 * cache directory of the tables as its argument. */
#include <kelvaro/kelvaro_c.h>

#include <stdio.h>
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
#define UNLIMITED 6767

static int messages = 0;

static void count_messages(int kind, const char* text, void* user) {
    (void)kind;
    (void)text;
    ++*(int*)user;
}

/* Each text that is no cube gets the status of the first check it fails. */
static void rejections(void) {
    static const struct {
        const char* cube;
        int status;
    } cases[] = {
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
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        char out[KELVARO_TEXT_SIZE] = "junk";
        const int status = kelvaro_solve(cases[i].cube, UNLIMITED, UNLIMITED, 1, out, sizeof out);
        if (status != cases[i].status)
            fprintf(stderr, "case %zu: status %d, expected %d\n", i, status, cases[i].status);
        CHECK(status == cases[i].status);
        CHECK(out[0] == '\0');
    }
}

static void solving(void) {
    char out[KELVARO_TEXT_SIZE];
    CHECK(kelvaro_solve(D_PRIME_L2, UNLIMITED, UNLIMITED, 1, out, sizeof out) == KELVARO_OK);
    CHECK(strcmp(out, "L2 . D ") == 0);
    CHECK(kelvaro_solve(D_PRIME_L2, UNLIMITED, UNLIMITED, 0, out, sizeof out) == KELVARO_OK);
    CHECK(strcmp(out, "L2 D ") == 0);

    /* The limits. */
    CHECK(kelvaro_solve(D_PRIME_L2, 1, UNLIMITED, 1, out, sizeof out) == KELVARO_LENGTH_LIMIT);
    CHECK(out[0] == '\0');
    CHECK(kelvaro_solve("FLBUULFFLFDURRDBUBUUDDFFBRDDBLRDRFLLRLRULFUDRRBDBBBUFL", UNLIMITED, -1, 1,
                        out, sizeof out) == KELVARO_TIME_LIMIT);
    CHECK(kelvaro_solve(D_PRIME_L2, 40, UNLIMITED, 1, out, sizeof out) == KELVARO_OK);

    /* Scrambling, and solving what it gives. */
    CHECK(kelvaro_scramble("D' L2", out, sizeof out) == KELVARO_OK);
    CHECK(strcmp(out, D_PRIME_L2) == 0);
    CHECK(kelvaro_scramble("D' Q", out, sizeof out) == KELVARO_UNKNOWN_MOVE);
    CHECK(out[0] == '\0');
}

/* A text exactly as long as the buffer's room fits; one byte less gets an
 * empty text and its own status, and nothing beyond the size is written. */
static void buffer_sizes(void) {
    char out[16];
    memset(out, '#', sizeof out);
    CHECK(kelvaro_solve(D_PRIME_L2, UNLIMITED, UNLIMITED, 1, out, 8) == KELVARO_OK);
    CHECK(strcmp(out, "L2 . D ") == 0);
    CHECK(out[8] == '#');

    memset(out, '#', sizeof out);
    CHECK(kelvaro_solve(D_PRIME_L2, UNLIMITED, UNLIMITED, 1, out, 7) == KELVARO_BUFFER_TOO_SMALL);
    CHECK(out[0] == '\0');
    CHECK(out[1] == '#' && out[7] == '#');

    memset(out, '#', sizeof out);
    CHECK(kelvaro_solve(D_PRIME_L2, UNLIMITED, UNLIMITED, 1, out, 0) == KELVARO_BUFFER_TOO_SMALL);
    CHECK(out[0] == '#');

    char cube[54];
    CHECK(kelvaro_scramble("R", cube, sizeof cube) == KELVARO_BUFFER_TOO_SMALL);
    CHECK(cube[0] == '\0');
    /* A rejected cube leaves an empty text even in a one-byte buffer. */
    CHECK(kelvaro_solve("UUU", UNLIMITED, UNLIMITED, 1, out, 1) == KELVARO_TOO_SHORT);
    CHECK(out[0] == '\0');
}

static void null_pointers(void) {
    char out[KELVARO_TEXT_SIZE];
    CHECK(kelvaro_prepare(NULL) == KELVARO_NULL_POINTER);
    CHECK(kelvaro_prepare_with_sink(NULL, NULL, NULL) == KELVARO_NULL_POINTER);
    CHECK(kelvaro_solve(NULL, UNLIMITED, UNLIMITED, 1, out, sizeof out) == KELVARO_NULL_POINTER);
    CHECK(kelvaro_solve(D_PRIME_L2, UNLIMITED, UNLIMITED, 1, NULL, 10) == KELVARO_NULL_POINTER);
    CHECK(kelvaro_scramble(NULL, out, sizeof out) == KELVARO_NULL_POINTER);
    CHECK(kelvaro_scramble("R", NULL, 10) == KELVARO_NULL_POINTER);
}

/* Every status has its own sentence; other values one for all. */
static void status_messages(void) {
    for (int s = KELVARO_OK; s <= KELVARO_INTERNAL_ERROR; ++s) {
        const char* text = kelvaro_status_message(s);
        CHECK(text != NULL && strlen(text) > 0 && strcmp(text, "unknown status") != 0);
        for (int t = KELVARO_OK; t < s; ++t) CHECK(strcmp(text, kelvaro_status_message(t)) != 0);
    }
    CHECK(strcmp(kelvaro_status_message(-1), "unknown status") == 0);
    CHECK(strcmp(kelvaro_status_message(KELVARO_INTERNAL_ERROR + 1), "unknown status") == 0);
    CHECK(strcmp(kelvaro_status_message(KELVARO_TIME_LIMIT), "the time limit ran out") == 0);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s CACHE_DIR\n", argv[0]);
        return 2;
    }
    null_pointers();
    /* The first preparation counts; later ones do nothing. */
    const int first = kelvaro_prepare_with_sink(argv[1], count_messages, &messages);
    CHECK(first == KELVARO_OK || first == KELVARO_TABLES_NOT_SAVED);
    const int seen = messages;
    CHECK(kelvaro_prepare_with_sink(argv[1], count_messages, &messages) == KELVARO_OK);
    CHECK(kelvaro_prepare("elsewhere") == KELVARO_OK);
    CHECK(messages == seen);
    CHECK(strncmp(kelvaro_version(), "0.2.", 4) == 0);

    rejections();
    solving();
    buffer_sizes();
    status_messages();
    if (failures > 0) fprintf(stderr, "%d checks failed\n", failures);
    return failures == 0 ? 0 : 1;
}
