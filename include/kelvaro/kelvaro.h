// Kelvaro: a solver for the 3x3x3 cube puzzle by the two-phase algorithm.
//
// This header is the library's whole supported surface. A cube is given as a
// facelet string: 54 face letters U R F D L B, the stickers U1-U9, R1-R9,
// F1-F9, D1-D9, L1-L9, B1-B9, each face read row by row from the top left as
// seen in the cross-shaped net. Nothing here throws; failures are values.
//
// Thread safety: every function may be called from any thread at any time.
// The tables are prepared once per process (by the first prepare() or, with
// the default cache directory, by the first function that needs them);
// concurrent first callers wait for the one that prepares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Marks the functions that the shared library exports.
#if defined(__GNUC__)
#define KELVARO_API __attribute__((visibility("default")))
#else
#define KELVARO_API
#endif

namespace kelvaro {

// The library's version, "MAJOR.MINOR.PATCH".
[[nodiscard]] KELVARO_API std::string_view version();

inline constexpr std::string_view SOLVED_CUBE =
    "UUUUUUUUURRRRRRRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBB";
inline constexpr int32_t DEFAULT_MAX_LENGTH = 6767;  // moves
inline constexpr int32_t DEFAULT_TIME_LIMIT = 6767;  // whole seconds
inline constexpr std::string_view DEFAULT_CACHE_DIR = "cache";

// ---- Messages ----

// What a message of the table preparation is.
enum class MessageKind : uint8_t {
    Notice,  // a cache message, e.g. "Cache table cache/twistMove was not found. Recalculating.\n"
    Progress,  // a progress line "1\n", "2\n", "3\n" of the longest table's generation
};

// Receives each message with its text, final newline included. It is called
// from one thread at a time, not necessarily the one that called prepare(),
// and must not throw.
using MessageSink = std::function<void(MessageKind, std::string_view)>;

// The default sink: notices to standard error, progress lines to standard
// output, each written and flushed as it comes.
KELVARO_API void standard_streams_sink(MessageKind kind, std::string_view text);

// ---- Tables ----

enum class TableSource : uint8_t {
    Loaded,       // read from its cache file, which held the correct table
    Generated,    // no usable file: generated (the file was missing or the path too long)
    Regenerated,  // the file was damaged: generated anew
};

struct TableReport {
    std::string name;  // the table's (and its cache file's) name
    std::size_t bytes = 0;
    TableSource source = TableSource::Generated;
    bool saved = false;  // generated and written to the cache
    double milliseconds = 0;
};

struct PreparationReport {
    std::vector<TableReport> tables;  // in preparation order; empty when already prepared
    double milliseconds = 0;
    [[nodiscard]] KELVARO_API bool all_saved()
        const;  // every generated table was written to the cache
};

struct PrepareOptions {
    std::string cache_dir = std::string(DEFAULT_CACHE_DIR);
    // Also prepare the acceleration tables (extra files in the same
    // directory); every later solve of the process uses them. The answers
    // stay exactly the same, only faster.
    bool accelerate = false;
    MessageSink sink;  // empty: standard_streams_sink
};

// Makes the tables ready: the first call of the process does the work and
// reports on each table; later calls return an empty report at once,
// except that the first call with `accelerate` also prepares the
// acceleration tables (with the cache directory it names).
[[nodiscard]] KELVARO_API PreparationReport prepare(const PrepareOptions& options = {});

// ---- Solving ----

// Why a solve ended.
enum class SolveStatus : uint8_t {
    Solved,
    TooShort,      // fewer than 54 characters
    TooLong,       // more than 54 characters
    BadCharacter,  // a character that is not one of U R F D L B
    BadCount,      // a face letter not used exactly nine times
    NotACube,      // stickers that no real cube shows
    Impossible,    // pieces missing, doubled, twisted, flipped or swapped
    LengthLimit,   // no solution within max_length moves
    TimeLimit,     // the time limit ran out
    DepthLimit,    // the search would outgrow its record (max_length > 30 only)
};

// Work done by one solve. A node is one move made on the coordinates.
struct SearchStats {
    uint64_t phase1_nodes = 0;
    uint64_t phase2_calls = 0;
    uint64_t phase2_nodes = 0;
};

struct SolveOutcome {
    SolveStatus status = SolveStatus::Solved;
    std::string text;           // the solution text, empty unless solved
    std::string reason;         // why there is none, in words; empty when solved
    int verifyCode = 0;         // the piece check's code when Impossible
    int32_t length = 0;         // total moves of the solution
    int32_t phase1_length = 0;  // phase-one moves of the solution
    SearchStats stats;
    uint64_t microseconds = 0;  // time spent in the search

    [[nodiscard]] bool solved() const { return status == SolveStatus::Solved; }
};

struct SolveOptions {
    int32_t max_length = DEFAULT_MAX_LENGTH;  // at most this many moves in all
    int32_t time_limit = DEFAULT_TIME_LIMIT;  // give up after more than this many whole seconds
    bool separator = true;                    // ". " between the phase-one and phase-two moves
    // Threads that search one cube together (1: the calling thread alone, 0:
    // one per usable processor). The text is the same for every count.
    unsigned threads = 1;
    // Seconds to spend looking for shorter solutions (0: none), counted from
    // the start of the solve. After the first solution, the search is
    // repeated with max_length one below the length found until none is
    // found or the budget is spent, which ends the search under way at once;
    // the result is the shortest text found, exactly what max_length = its
    // length gives (its stats and microseconds cover all the searches). A
    // budget that is not a positive number (NaN included) means none; an
    // infinite one ends only when no shorter solution exists.
    double budget = 0;
    // Called for the first solution and for each shorter one that a budget
    // finds, with the seconds since the start of the solve, on the thread
    // that solves the cube (the caller's, for solve()).
    std::function<void(const SolveOutcome&, double seconds)> on_improvement;
};

// Solves one cube. Prepares the tables from DEFAULT_CACHE_DIR with the
// default sink when nothing prepared them yet. The same input and options
// always give the same text.
[[nodiscard]] KELVARO_API SolveOutcome solve(std::string_view facelets,
                                             const SolveOptions& options = {});

// Solves each cube, results in input order, on `threads` threads (0: one per
// usable processor; options.threads is not used): whole cubes per thread
// while there are more cubes than threads, the last ones split. Every result
// is exactly what solve() gives for it.
[[nodiscard]] KELVARO_API std::vector<SolveOutcome> solve_many(
    std::span<const std::string> facelets, const SolveOptions& options = {}, unsigned threads = 0);

// The first reason why `facelets` describes no possible cube, in words (the
// text a failed solve gives), or nothing when it describes one.
[[nodiscard]] KELVARO_API std::optional<std::string> rejection_reason(std::string_view facelets);

// ---- Cubes and moves ----

// A text, or why there is none.
struct TextResult {
    std::optional<std::string> text;
    std::string error;  // empty when there is a text
    [[nodiscard]] bool ok() const { return text.has_value(); }
};

// Move sequences are written in face-turn notation: a face letter U R F D L
// B, then nothing (quarter turn clockwise), "2" (half turn) or "'" (quarter
// turn anticlockwise; "’" and "2'" are read too); moves may stand apart or
// together ("RUR'U'"), and a lone "." (the phase separator of a solution) is
// skipped.

// The facelet string of `from` after `moves`; error `unknown move "X"`, or
// the rejection reason of `from` when it is no possible cube.
[[nodiscard]] KELVARO_API TextResult scramble(std::string_view moves,
                                              std::string_view from = SOLVED_CUBE);

// The inverse sequence of `moves`, in the same notation, separated by spaces.
[[nodiscard]] KELVARO_API TextResult invert_moves(std::string_view moves);

// The facelet string whose solution turns `start` into `goal`; both must be
// possible cubes (error "START: REASON" or "GOAL: REASON").
[[nodiscard]] KELVARO_API TextResult pattern(std::string_view start, std::string_view goal);

// A facelet string from any six distinct sticker symbols: each sticker is
// read as the face whose centre carries its symbol.
[[nodiscard]] KELVARO_API TextResult facelets_from_colors(std::string_view stickers);

// `count` uniformly random reachable cubes, the same for a seed on every
// platform (those of `kelvaro-cli random COUNT --seed SEED`).
[[nodiscard]] KELVARO_API std::vector<std::string> random_cubes(std::size_t count, uint64_t seed);

}  // namespace kelvaro
