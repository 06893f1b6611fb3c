// The C interface over the public C++ one: statuses for outcomes, texts
// copied into the caller's buffers within their sizes, and no exception
// ever crossing into C. Only kelvaro/kelvaro.h is used, as by any client.
#include "kelvaro/kelvaro_c.h"

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelvaro/kelvaro.h"
#include "messages.h"

// The handle of the C interface: a solver, nothing else.
struct kelvaro_solver {
    kelvaro::Solver solver;
};

namespace {

using kelvaro::SolveOutcome;
using kelvaro::SolveStatus;

static_assert(KELVARO_MAX_THREADS == kelvaro::MAX_THREADS);
static_assert(KELVARO_TEXT_SIZE > kelvaro::FACELET_COUNT);
static_assert(KELVARO_REASON_SIZE >= KELVARO_TEXT_SIZE);
static_assert(KELVARO_MAX_BUDGET == kelvaro::MAX_BUDGET);
static_assert(KELVARO_DEFAULT_MAX_LENGTH == kelvaro::DEFAULT_MAX_LENGTH);
static_assert(KELVARO_DEFAULT_TIME_LIMIT == kelvaro::DEFAULT_TIME_LIMIT);
// The defaults of a kelvaro_solve_options are those of SolveOptions.
constexpr kelvaro_solve_options kDefaultOptions = KELVARO_SOLVE_OPTIONS_INIT;
static_assert(kDefaultOptions.size == sizeof(kelvaro_solve_options) &&
              kDefaultOptions.max_length == kelvaro::DEFAULT_MAX_LENGTH &&
              kDefaultOptions.time_limit == kelvaro::DEFAULT_TIME_LIMIT &&
              kDefaultOptions.separator == 1 && kDefaultOptions.threads == 1 &&
              kDefaultOptions.budget == 0 && kDefaultOptions.fast == 0 &&
              kDefaultOptions.optimal == 0);

constexpr std::array<const char*, KELVARO_NOT_SOLVED + 1> kMessages{
    "success",
    "the facelet string has fewer than 54 characters",
    "the facelet string has more than 54 characters",
    "the facelet string holds a character that is not a face letter (U, R, F, D, L or B)",
    "each face letter must appear exactly 9 times",
    "the stickers show no real cube (centres out of place, or a piece with impossible colours)",
    "an edge is missing and another one doubled",
    "an edge is flipped in place",
    "a corner is missing and another one doubled",
    "a corner is twisted in place",
    "two pieces are swapped (corner and edge permutations differ in parity)",
    "no solution within the maximum number of moves",
    "the time limit ran out",
    "the search stopped: a longer phase one would outgrow its record",
    "the output buffer is too small for the text",
    "a pointer argument is null",
    "the tables are ready, but some could not be saved to the cache directory",
    "unknown move",
    "internal error (out of memory?)",
    "the solve was cancelled",
    "the stickers are not six symbols nine times each with distinct centres",
    "a number is outside its range",
    "the moves leave a cube that is not solved",
};

int status_of(SolveStatus status) {
    switch (status) {
        case SolveStatus::Solved:
            return KELVARO_OK;
        case SolveStatus::TooShort:
            return KELVARO_TOO_SHORT;
        case SolveStatus::TooLong:
            return KELVARO_TOO_LONG;
        case SolveStatus::BadCharacter:
            return KELVARO_BAD_CHARACTER;
        case SolveStatus::BadCount:
            return KELVARO_BAD_COUNT;
        case SolveStatus::NotACube:
            return KELVARO_NOT_A_CUBE;
        case SolveStatus::EdgeMissing:
            return KELVARO_EDGE_MISSING;
        case SolveStatus::EdgeFlipped:
            return KELVARO_EDGE_FLIPPED;
        case SolveStatus::CornerMissing:
            return KELVARO_CORNER_MISSING;
        case SolveStatus::CornerTwisted:
            return KELVARO_CORNER_TWISTED;
        case SolveStatus::Parity:
            return KELVARO_PARITY;
        case SolveStatus::LengthLimit:
            return KELVARO_LENGTH_LIMIT;
        case SolveStatus::TimeLimit:
            return KELVARO_TIME_LIMIT;
        case SolveStatus::DepthLimit:
            return KELVARO_DEPTH_LIMIT;
        case SolveStatus::Cancelled:
            return KELVARO_CANCELLED;
        case SolveStatus::UnknownMove:
            return KELVARO_UNKNOWN_MOVE;
        case SolveStatus::BadColors:
            return KELVARO_BAD_COLORS;
        case SolveStatus::BadOption:
            return KELVARO_BAD_ARGUMENT;
    }
    return KELVARO_INTERNAL_ERROR;
}

// Copies `text` with its NUL into out[0..size), or an empty text when it
// does not fit; whether it fits.
bool put(std::string_view text, char* out, std::size_t size) {
    if (size == 0) return false;
    if (text.size() >= size) {
        out[0] = '\0';
        return false;
    }
    // An empty view may have no data at all, which memcpy must not get.
    if (!text.empty()) std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return true;
}

// put(), and `status` when the text fits.
int copy_out(std::string_view text, char* out, std::size_t size, int status) {
    return put(text, out, size) ? status : KELVARO_BUFFER_TOO_SMALL;
}

// Writes a text (or, when there is none, an empty text) into the buffer;
// the status of the result or of the buffer.
int store(std::optional<std::string_view> text, SolveStatus status, char* out, std::size_t size) {
    if (!text) {
        (void)copy_out("", out, size, KELVARO_OK);
        return status_of(status);
    }
    return copy_out(*text, out, size, KELVARO_OK);
}

int store(const SolveOutcome& outcome, char* out, std::size_t size) {
    return store(outcome.solved() ? std::optional<std::string_view>(outcome.text) : std::nullopt,
                 outcome.status, out, size);
}

// Empties the text of a buffer that is given.
void clear(char* out, std::size_t size) {
    if (out != nullptr && size > 0) out[0] = '\0';
}

kelvaro::SolveOptions solve_options(int max_length, int time_limit, int separator) {
    kelvaro::SolveOptions options;
    options.max_length = max_length;
    options.time_limit = time_limit;
    options.separator = separator != 0;
    return options;
}

// The options of a kelvaro_solve_options, whose fields beyond this
// version's are not read.
kelvaro::SolveOptions solve_options(const kelvaro_solve_options& given) {
    kelvaro::SolveOptions options =
        solve_options(given.max_length, given.time_limit, given.separator);
    options.threads = given.threads;
    options.budget = given.budget;
    options.fast = given.fast != 0;
    options.optimal = given.optimal != 0;
    return options;
}

// A caller's buffer.
struct Buffer {
    char* data;
    std::size_t size;
};

// Where the answer of a solve goes: the solution text and, when asked for,
// the reason in words and the solution's numbers.
struct Answer {
    Buffer text;
    std::optional<Buffer> reason;
    std::optional<kelvaro_solution*> numbers = std::nullopt;

    [[nodiscard]] bool complete() const {
        return text.data != nullptr && (!reason || reason->data != nullptr) &&
               (!numbers || *numbers != nullptr);
    }

    // The struct of the numbers, when one is given that holds them all.
    [[nodiscard]] kelvaro_solution* writable_numbers() const {
        if (!numbers || *numbers == nullptr || (*numbers)->size < sizeof(kelvaro_solution))
            return nullptr;
        return *numbers;
    }

    // A failure of the call itself (`status`): an empty text, the status's
    // sentence as the reason, and no numbers.
    [[nodiscard]] int fail(int status) const {
        clear(text.data, text.size);
        put_numbers(0, 0);
        if (reason && reason->data != nullptr &&
            !put(kelvaro_status_message(status), reason->data, reason->size))
            return KELVARO_BUFFER_TOO_SMALL;
        return status;
    }

    // The text of `outcome` (empty when unsolved), its reason (empty when
    // solved) and its numbers; both texts empty when either does not fit.
    [[nodiscard]] int give(const SolveOutcome& outcome) const {
        const int status = store(outcome, text.data, text.size);
        if (status == KELVARO_BUFFER_TOO_SMALL) return fail(status);
        if (status == KELVARO_OK)
            put_numbers(outcome.length, outcome.phase1_length);
        else
            put_numbers(0, 0);
        return put_reason(
            status == KELVARO_OK ? std::string_view() : std::string_view(outcome.reason), status);
    }

    // `words` as the reason (when one is asked for) and `status`; when they
    // do not fit, every text empty and no numbers.
    [[nodiscard]] int put_reason(std::string_view words, int status) const {
        if (!reason || put(words, reason->data, reason->size)) return status;
        clear(text.data, text.size);
        put_numbers(0, 0);
        return KELVARO_BUFFER_TOO_SMALL;
    }

  private:
    void put_numbers(int length, int phase1_length) const {
        if (kelvaro_solution* solution = writable_numbers()) {
            solution->length = length;
            solution->phase1_length = phase1_length;
        }
    }
};

// Solves `facelets` with `solve` (a solver's or the default one) into
// `answer`, unless a pointer is missing.
template <typename Solve>
int solve_into(const Solve& solve, const char* facelets, const kelvaro::SolveOptions& options,
               const Answer& answer) {
    if (facelets == nullptr || !answer.complete()) return answer.fail(KELVARO_NULL_POINTER);
    try {
        return answer.give(solve(std::string_view(facelets), options));
    } catch (...) {
        return answer.fail(KELVARO_INTERNAL_ERROR);
    }
}

// solve_into() with the options of a kelvaro_solve_options and the numbers
// of the solution, both structs of at least this version's size.
template <typename Solve>
int solve_ex_into(const Solve& solve, const char* facelets, const kelvaro_solve_options* options,
                  const Answer& answer) {
    if (options == nullptr || facelets == nullptr || !answer.complete())
        return answer.fail(KELVARO_NULL_POINTER);
    if (options->size < sizeof(kelvaro_solve_options) || answer.writable_numbers() == nullptr)
        return answer.fail(KELVARO_BAD_ARGUMENT);
    return solve_into(solve, facelets, solve_options(*options), answer);
}

// The C sink as the library's; a null sink drops everything.
kelvaro::MessageSink message_sink(kelvaro_message_sink sink, void* user) {
    if (sink == nullptr) return kelvaro::quiet_sink;
    return kelvaro::once_per_detail([sink, user](const kelvaro::Message& message) {
        int kind = 0;
        switch (message.kind) {
            case kelvaro::MessageKind::Notice:
                kind = 0;
                break;
            case kelvaro::MessageKind::Progress:
                kind = 1;
                break;
            case kelvaro::MessageKind::Warning:
                kind = 2;
                break;
        }
        // The words with the path and the system's reason, when there are such.
        const std::string text(message.detail.empty() ? message.text : message.detail);
        sink(kind, text.c_str(), user);
    });
}

// The directory a caller names, or the user's cache directory for NULL.
std::string cache_directory(const char* cache_dir) {
    return cache_dir != nullptr ? std::string(cache_dir) : kelvaro::user_cache_dir_with_parents();
}

int prepare_from(const char* cache_dir, kelvaro::MessageSink sink) {
    try {
        kelvaro::PrepareOptions options;
        options.cache_dir = cache_directory(cache_dir);
        options.sink = std::move(sink);
        return kelvaro::prepare(options).all_saved() ? KELVARO_OK : KELVARO_TABLES_NOT_SAVED;
    } catch (...) {
        return KELVARO_INTERNAL_ERROR;
    }
}

// The solves of `solver`.
auto solve_with(const kelvaro_solver* solver) {
    return [solver](std::string_view cube, const kelvaro::SolveOptions& options) {
        return solver->solver.solve(cube, options);
    };
}

// A solve with `solver`, which must be given.
int solver_solve(const kelvaro_solver* solver, const char* facelets, int max_length, int time_limit,
                 int separator, const Answer& answer) {
    if (solver == nullptr) return answer.fail(KELVARO_NULL_POINTER);
    return solve_into(solve_with(solver), facelets,
                      solve_options(max_length, time_limit, separator), answer);
}

// Verifies `moves` on `facelets` into `answer`: the cube they leave, and
// the reason when it is not the solved one.
int verify_into(const char* facelets, const char* moves, const Answer& answer) {
    if (facelets == nullptr || moves == nullptr || !answer.complete())
        return answer.fail(KELVARO_NULL_POINTER);
    try {
        const kelvaro::Verification verification = kelvaro::verify(facelets, moves);
        if (!verification.ok()) {
            SolveOutcome failure;
            failure.status = verification.status;
            failure.reason = verification.error;
            return answer.give(failure);
        }
        if (!put(verification.cube, answer.text.data, answer.text.size))
            return answer.fail(KELVARO_BUFFER_TOO_SMALL);
        const int status = verification.solves ? KELVARO_OK : KELVARO_NOT_SOLVED;
        return answer.put_reason(
            verification.solves ? std::string_view() : kelvaro_status_message(status), status);
    } catch (...) {
        return answer.fail(KELVARO_INTERNAL_ERROR);
    }
}

// A solve with the default solver.
SolveOutcome default_solve(std::string_view cube, const kelvaro::SolveOptions& options) {
    return kelvaro::solve(cube, options);
}

}  // namespace

extern "C" {

const char* kelvaro_version(void) {
    static const std::string version(kelvaro::version());
    return version.c_str();
}

int kelvaro_solver_open(const char* cache_dir, int accelerate, unsigned threads,
                        kelvaro_message_sink sink, void* user, kelvaro_solver** solver) {
    if (solver == nullptr) return KELVARO_NULL_POINTER;
    *solver = nullptr;
    if (threads > KELVARO_MAX_THREADS) return KELVARO_BAD_ARGUMENT;
    try {
        kelvaro::SolverOptions options;
        options.cache_dir = cache_directory(cache_dir);
        options.accelerate = accelerate != 0;
        options.sink = message_sink(sink, user);
        options.threads = threads;
        auto opened = std::make_unique<kelvaro_solver>(kelvaro_solver{kelvaro::Solver(options)});
        const bool saved = opened->solver.report().all_saved();
        *solver = opened.release();
        return saved ? KELVARO_OK : KELVARO_TABLES_NOT_SAVED;
    } catch (...) {
        return KELVARO_INTERNAL_ERROR;
    }
}

int kelvaro_solver_solve(const kelvaro_solver* solver, const char* facelets, int max_length,
                         int time_limit, int separator, char* out, size_t out_size) {
    return solver_solve(solver, facelets, max_length, time_limit, separator,
                        {{out, out_size}, std::nullopt});
}

int kelvaro_solver_solve_reason(const kelvaro_solver* solver, const char* facelets, int max_length,
                                int time_limit, int separator, char* out, size_t out_size,
                                char* reason, size_t reason_size) {
    return solver_solve(solver, facelets, max_length, time_limit, separator,
                        {{out, out_size}, Buffer{reason, reason_size}});
}

int kelvaro_solver_solve_ex(const kelvaro_solver* solver, const char* facelets,
                            const kelvaro_solve_options* options, char* out, size_t out_size,
                            char* reason, size_t reason_size, kelvaro_solution* solution) {
    const Answer answer{{out, out_size}, Buffer{reason, reason_size}, solution};
    if (solver == nullptr) return answer.fail(KELVARO_NULL_POINTER);
    return solve_ex_into(solve_with(solver), facelets, options, answer);
}

int kelvaro_solver_solve_many(const kelvaro_solver* solver, const char* const* facelets,
                              size_t count, int max_length, int time_limit, int separator,
                              unsigned threads, char* out, size_t text_size, int* statuses) {
    // A batch that fails as a whole leaves every text empty, when out is given.
    const auto fail = [&](int status) {
        for (std::size_t i = 0; out != nullptr && i < count; ++i)
            clear(out + i * text_size, text_size);
        return status;
    };
    if (solver == nullptr) return fail(KELVARO_NULL_POINTER);
    if (count == 0) return KELVARO_OK;
    if (facelets == nullptr || out == nullptr || statuses == nullptr)
        return fail(KELVARO_NULL_POINTER);
    if (threads > KELVARO_MAX_THREADS) return fail(KELVARO_BAD_ARGUMENT);
    try {
        // The cubes that are given, and where each one's answer goes.
        std::vector<std::string> cubes;
        std::vector<std::size_t> places;
        cubes.reserve(count);
        places.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            if (facelets[i] == nullptr) continue;
            cubes.emplace_back(facelets[i]);
            places.push_back(i);
        }
        kelvaro::BatchOptions batch;
        batch.threads = threads;
        const std::vector<SolveOutcome> outcomes = solver->solver.solve_many(
            cubes, solve_options(max_length, time_limit, separator), batch);
        for (std::size_t i = 0; i < count; ++i) {
            statuses[i] = KELVARO_NULL_POINTER;
            clear(out + i * text_size, text_size);
        }
        for (std::size_t k = 0; k < outcomes.size(); ++k) {
            const std::size_t i = places[k];
            statuses[i] = store(outcomes[k], out + i * text_size, text_size);
        }
        return KELVARO_OK;
    } catch (...) {
        return fail(KELVARO_INTERNAL_ERROR);
    }
}

void kelvaro_solver_close(kelvaro_solver* solver) {
    const std::unique_ptr<kelvaro_solver> owned(solver);
}

int kelvaro_prepare(const char* cache_dir) {
    return prepare_from(cache_dir, kelvaro::MessageSink{});
}

int kelvaro_prepare_with_sink(const char* cache_dir, kelvaro_message_sink sink, void* user) {
    return prepare_from(cache_dir, message_sink(sink, user));
}

int kelvaro_solve(const char* facelets, int max_length, int time_limit, int separator, char* out,
                  size_t out_size) {
    return solve_into(default_solve, facelets, solve_options(max_length, time_limit, separator),
                      {{out, out_size}, std::nullopt});
}

int kelvaro_solve_reason(const char* facelets, int max_length, int time_limit, int separator,
                         char* out, size_t out_size, char* reason, size_t reason_size) {
    return solve_into(default_solve, facelets, solve_options(max_length, time_limit, separator),
                      {{out, out_size}, Buffer{reason, reason_size}});
}

int kelvaro_solve_ex(const char* facelets, const kelvaro_solve_options* options, char* out,
                     size_t out_size, char* reason, size_t reason_size,
                     kelvaro_solution* solution) {
    return solve_ex_into(default_solve, facelets, options,
                         {{out, out_size}, Buffer{reason, reason_size}, solution});
}

int kelvaro_scramble(const char* moves, char* out, size_t out_size) {
    if (moves == nullptr || out == nullptr) {
        clear(out, out_size);
        return KELVARO_NULL_POINTER;
    }
    try {
        const kelvaro::TextResult result = kelvaro::scramble(moves);
        return store(result.text, result.status, out, out_size);
    } catch (...) {
        clear(out, out_size);
        return KELVARO_INTERNAL_ERROR;
    }
}

int kelvaro_verify(const char* facelets, const char* moves, char* out, size_t out_size) {
    return verify_into(facelets, moves, {{out, out_size}, std::nullopt});
}

int kelvaro_verify_reason(const char* facelets, const char* moves, char* out, size_t out_size,
                          char* reason, size_t reason_size) {
    return verify_into(facelets, moves, {{out, out_size}, Buffer{reason, reason_size}});
}

const char* kelvaro_status_message(int status) {
    if (status < 0 || status >= static_cast<int>(kMessages.size())) return "unknown status";
    return kMessages[static_cast<std::size_t>(status)];
}

}  // extern "C"
