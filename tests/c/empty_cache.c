/* Prepares and solves on an empty cache directory, with a solver and with
 * the default solver, and prints nothing but the answers on standard output:
 * the library's own messages go to standard error or to the sink, and a null
 * sink drops them. Built as C99, the oldest C the header serves. */
#include <kelvaro/kelvaro_c.h>

#include <stdio.h>

static void to_standard_error(int kind, const char* text, void* user) {
    (void)user;
    if (kind != 1) fputs(text, stderr);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s EMPTY_CACHE_DIR\n", argv[0]);
        return 2;
    }
    kelvaro_solver* solver = NULL;
    const int opened = kelvaro_solver_open(argv[1], 0, 2, to_standard_error, NULL, &solver);
    printf("open: %s\n", kelvaro_status_message(opened));
    if (solver == NULL) return 1;

    const char* cubes[] = {"DUUDUUDUURRRRRRBBBLFFBFFBRRUDDUDDUDDFFFLLLLLLBBRBBFLLF",
                           "UUUUUUUUURRRRRRRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBF"};
    char texts[2][KELVARO_TEXT_SIZE];
    int statuses[2];
    kelvaro_solver_solve_many(solver, cubes, 2, 25, 10, 1, 0, &texts[0][0], KELVARO_TEXT_SIZE,
                              statuses);
    for (int i = 0; i < 2; ++i) printf("%d \"%s\"\n", statuses[i], texts[i]);
    kelvaro_solver_close(solver);

    char text[KELVARO_TEXT_SIZE];
    printf("prepare: %d\n", kelvaro_prepare(argv[1]));
    const int status = kelvaro_solve(cubes[0], 25, 10, 0, text, sizeof text);
    printf("%d \"%s\"\n", status, text);

    /* The options struct and the solution's numbers. */
    kelvaro_solve_options options = KELVARO_SOLVE_OPTIONS_INIT;
    kelvaro_solution solution = {sizeof solution, 0, 0};
    char reason[KELVARO_REASON_SIZE];
    options.max_length = 25;
    const int solved =
        kelvaro_solve_ex(cubes[0], &options, text, sizeof text, reason, sizeof reason, &solution);
    printf("%d \"%s\" %d/%d\n", solved, text, solution.phase1_length, solution.length);

    /* Another empty directory, filled without a sink. */
    char quiet[4096];
    snprintf(quiet, sizeof quiet, "%s/quiet", argv[1]);
    printf("prepare without a sink: %d\n", kelvaro_prepare_with_sink(quiet, NULL, NULL));
    return 0;
}
