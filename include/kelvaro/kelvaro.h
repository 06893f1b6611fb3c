// Kelvaro: a solver for the 3x3x3 cube puzzle by the two-phase algorithm.
//
// This header is the library's whole supported surface. A cube is given as a
// facelet string: 54 face letters U R F D L B, the stickers U1-U9, R1-R9,
// F1-F9, D1-D9, L1-L9, B1-B9, each face read row by row from the top left as
// seen in the cross-shaped net. Nothing here throws; failures are values.
//
// A `Solver` is the library's handle: it owns its cache directory, its
// message sink and its worker threads, so that several solvers in one
// process never meet. The tables underneath are prepared once per process
// and shared by every solver (they are the same bytes whatever the
// directory), while each solver reads, writes and repairs the cache files of
// its own directory. The free functions below are thin wrappers over one
// default solver, opened on first use.
//
// Nothing is ever written to the caller's standard output: messages go to a
// sink, and the default sink writes notices to standard error only.
//
// Thread safety: every function and every method of a Solver may be called
// from any thread at any time, except that a Solver must not be destroyed
// (or closed) while another thread is inside one of its methods.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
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
// The stickers of a cube: the length of every facelet string.
inline constexpr std::size_t FACELET_COUNT = 54;
inline constexpr int32_t DEFAULT_MAX_LENGTH = 6767;  // moves
inline constexpr int32_t DEFAULT_TIME_LIMIT = 6767;  // whole seconds
inline constexpr std::string_view DEFAULT_CACHE_DIR = "cache";
// What the window and the command line show for a cube without a solution.
inline constexpr std::string_view NO_SOLUTION = "No solution!";
// The most threads a solver, a solve or a batch may use.
inline constexpr unsigned MAX_THREADS = 1024;

// The ranges of the solve parameters, the same in every face of the library
// (this header, the C interface, Python and the command line):
// - max_length and time_limit: any signed 32-bit number. A max_length
//   below 1 finds no solution, not even for the solved cube; a time limit
//   of 0 gives up at the first check after the clock's second has changed,
//   and one below 0 at the first check.
// - threads: 0 to MAX_THREADS, where 0 means one per usable processor.
// - budget: seconds from 0 to MAX_BUDGET, where 0 means no budget.
inline constexpr double MAX_BUDGET = 1e6;

// The cache directory of the user's programs: $KELVARO_CACHE when it is set
// and not empty, else $XDG_CACHE_HOME/kelvaro when XDG_CACHE_HOME is an
// absolute path, else $HOME/.cache/kelvaro, else DEFAULT_CACHE_DIR (no
// HOME). The command line, the C interface's null directory, Python and the
// desktop launcher keep their tables there; SolverOptions and the window
// keep DEFAULT_CACHE_DIR, under the working directory.
[[nodiscard]] KELVARO_API std::string user_cache_dir();

// user_cache_dir() once the directories above it that are missing have been
// made (~/.cache on a fresh account; a solver makes the last level itself).
// What cannot be made is reported when a solver cannot make the directory.
[[nodiscard]] KELVARO_API std::string user_cache_dir_with_parents();

// The processors this process may run on (fewer than the machine has under
// an affinity mask or in a container); at least 1. A thread count of 0
// anywhere in this interface means this many.
[[nodiscard]] KELVARO_API unsigned usable_processors();

// ---- Messages ----

enum class MessageKind : uint8_t {
    Notice,    // the cache at work, e.g. "Cache table cache/twistMove was not found.
               // Recalculating.\n"
    Warning,   // something could not be done, e.g. a table that could not be saved
    Progress,  // how far a table's generation is
};

struct Message {
    MessageKind kind = MessageKind::Notice;
    // The text, final newline included. For the twelve tables' generation
    // the progress lines are "1\n", "2\n", "3\n" of the longest table (its
    // generation begins, ends, and it is saved), with the fractions 0, 0.5
    // and 1; the acceleration tables' progress messages have an empty text
    // and come each time a further hundredth of a table is done.
    std::string_view text;
    // Progress only: the share of the generation under way that is done,
    // from 0 to 1.
    double fraction = 0;
    // The table the message is about, when it is about one.
    std::string_view table;
    // The file or directory the message is about, when it is about one.
    std::string_view path{};
    // The system's reason, when a call on `path` failed, e.g. "Permission
    // denied".
    std::string_view reason{};
    // The message with its path and reason, final newline included, when
    // `text` leaves them out: e.g. "cannot create cache directory afile: Not
    // a directory\n" beside the text "cannot create cache tables
    // directory\n", or "cannot read cache table cache/twistMove: Permission
    // denied. Recalculating.\n" beside "Cache table cache/twistMove was not
    // found. Recalculating.\n". Empty when `text` says it all.
    std::string_view detail{};
};

// Receives each message. It is called from one thread at a time, not
// necessarily the caller's, and must not throw.
using MessageSink = std::function<void(const Message&)>;

// The default sink: notices and warnings to standard error, each written and
// flushed as it comes, in the words with their path and reason (the detail)
// when the message has them; progress messages are dropped. A solver opened
// without a sink writes through it and says each detail once: a directory
// that cannot be made fails every table's save alike.
KELVARO_API void standard_error_sink(const Message& message);

// A sink that drops everything.
KELVARO_API void quiet_sink(const Message& message);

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
    bool saved = false;         // generated and written to the cache
    bool acceleration = false;  // one of the acceleration tables
    double milliseconds = 0;
};

// The bytes the optimal search's tables take (SolveOptions::optimal) at
// level 1, in memory and in the cache directory.
inline constexpr std::size_t OPTIMAL_TABLE_BYTES = 73'481'013;

// The table levels of the optimal search (SolverOptions::optimal_level).
// Each bounds the moves a cube needs more closely than the one before, so
// its search visits fewer positions, for more memory:
//   1: the phase-one distance and the corners' distance (73 MB);
//   2: level 1 and the distance to the phase-one subgroup with the
//      middle-layer edges in their own places (956 MB in all);
//   3: level 1 and the distance to the phase-one subgroup with every edge
//      in its own layer (2.6 GB in all).
// Levels 2 and 3 hold their distance in bands (level 3: at most 9 moves,
// 10, 11, 12 or more; level 2: one move lower), as close a bound as the
// distance itself wherever the search cuts off most cubes.
inline constexpr int OPTIMAL_LEVELS = 3;

struct OptimalLevel {
    int level = 1;
    std::size_t bytes = 0;  // in memory and in the cache directory
    // Processor-seconds its generation took on the machine it was measured
    // on (a 15-core x86-64 server); divide by the processors for the time.
    double generation_cpu_seconds = 0;
    // Memory its generation takes beside the tables themselves.
    std::size_t generation_extra_bytes = 0;
};

// Level `level` (1 to OPTIMAL_LEVELS; nothing for any other).
[[nodiscard]] KELVARO_API std::optional<OptimalLevel> optimal_level(int level);

// Whether the cache files of `level` in `cache_dir` are all there with their
// tables' sizes (their contents are checked when they are loaded).
[[nodiscard]] KELVARO_API bool optimal_level_cached(int level, std::string_view cache_dir);
// The largest level that is so, or 0 when none is.
[[nodiscard]] KELVARO_API int cached_optimal_level(std::string_view cache_dir);

// Why the tables of `level` do not fit in this machine's memory (the
// memory free for them now, as the system reports it), or nothing when
// they fit.
[[nodiscard]] KELVARO_API std::optional<std::string> optimal_level_unfit(int level);

struct PreparationReport {
    std::vector<TableReport> tables;  // in preparation order
    double milliseconds = 0;
    // Every table that was not loaded was written to the cache.
    [[nodiscard]] KELVARO_API bool all_saved() const;
};

// ---- Solving ----

// Why a solve (or a text function) ended. The values up to Parity say why a
// text is no possible cube, in the order the checks are made.
enum class SolveStatus : uint8_t {
    Solved,         // a solution (for the text functions: a text)
    TooShort,       // fewer than 54 characters
    TooLong,        // more than 54 characters
    BadCharacter,   // a character that is not one of U R F D L B
    BadCount,       // a face letter not used exactly nine times
    NotACube,       // stickers that no real cube shows
    EdgeMissing,    // an edge missing and another doubled
    EdgeFlipped,    // an edge flipped in place
    CornerMissing,  // a corner missing and another doubled
    CornerTwisted,  // a corner twisted in place
    Parity,         // two pieces swapped
    LengthLimit,    // no solution within max_length moves
    TimeLimit,      // the time limit ran out
    DepthLimit,     // the search would outgrow its record (max_length > 30 only)
    Cancelled,      // the solve's cancel token was cancelled
    UnknownMove,    // a move sequence holds something that is no move
    BadColors,      // stickers that are not six symbols nine times each, with distinct centres
    BadOption,      // a solve or batch option outside its range
};

// Whether `status` says that a text is no possible cube.
[[nodiscard]] constexpr bool is_rejection(SolveStatus status) {
    return status >= SolveStatus::TooShort && status <= SolveStatus::Parity;
}

// Ends the solves that watch it. Copies share one state: cancelling any copy
// cancels them all, for good.
class KELVARO_API CancelToken {
  public:
    CancelToken();
    void cancel() noexcept;
    [[nodiscard]] bool cancelled() const noexcept;
    // The flag that cancel() sets, for the searches that watch it.
    [[nodiscard]] const std::atomic<bool>& flag() const noexcept;
    // A new token that is cancelled when this one is (at once, or already
    // when this one is cancelled now) and that can also be cancelled alone,
    // leaving this one as it is.
    [[nodiscard]] CancelToken child() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

// Work done by one solve. A node is one move made on the coordinates.
struct SearchStats {
    uint64_t phase1_nodes = 0;
    uint64_t phase2_calls = 0;
    uint64_t phase2_nodes = 0;
    uint64_t optimal_nodes = 0;  // nodes of the optimal search (SolveOptions::optimal)
};

struct SolveOutcome {
    SolveStatus status = SolveStatus::Solved;
    std::string text;                // the solution text, empty unless solved
    std::vector<std::string> moves;  // the moves of the text, one a move ("R2"), no separator
    std::string reason;              // why there is none, in words; empty when solved
    int32_t length = 0;              // total moves of the solution
    int32_t phase1_length =
        0;  // phase-one moves (fast order: those before the separator; optimal: 0)
    // Optimal solves: the fewest moves a solution can have, as proven by the
    // search (every shorter sequence ruled out), and whether the solution
    // has that length, so that it is proven shortest.
    int32_t lower_bound = 0;
    bool optimal = false;
    SearchStats stats;
    uint64_t nanoseconds = 0;  // time the solve took

    [[nodiscard]] bool solved() const { return status == SolveStatus::Solved; }
};

struct SolveOptions {
    int32_t max_length = DEFAULT_MAX_LENGTH;  // at most this many moves in all
    int32_t time_limit = DEFAULT_TIME_LIMIT;  // give up after more than this many whole seconds
    bool separator = true;                    // ". " between the phase-one and phase-two moves
    // Threads that search one cube together (1: the calling thread alone, 0:
    // all the solver's threads; never more than the solver has). The text is
    // the same for every count.
    unsigned threads = 1;
    // Seconds to spend looking for shorter solutions (0: none), counted from
    // the start of the solve. After the first solution, the search is
    // repeated with max_length one below the length found until none is
    // found or the budget is spent, which ends the search under way at once;
    // the result is the shortest text found, exactly what max_length = its
    // length gives (its stats and time cover all the searches). A budget
    // outside 0..MAX_BUDGET (a negative, NaN or infinite one included) makes
    // the solve fail with status BadOption.
    double budget = 0;
    // Called for the first solution and for each shorter one that a budget
    // finds, with the seconds since the start of the solve, on the thread
    // that solves the cube (the caller's, for solve()).
    std::function<void(const SolveOutcome&, double seconds)> on_improvement;
    // The fast search order: the first solution of at most max_length moves
    // found in six views of the cube at once (the cube seen along each of
    // its three axes, and its inverse seen along each), taken in turn at
    // each phase-one length, the views in that order. It finds short
    // solutions (20 moves or fewer) far sooner than the default order, with
    // texts of its own; the text is the same for every thread count, and
    // with a budget, the shortest one found is kept. The separator stands
    // where the moves of the two phases meet: after the phase-one moves, or,
    // when the inverse won, before its phase-one moves inverted, which then
    // come last; phase1_length counts the moves before the separator.
    bool fast = false;
    // When given and cancelled, the solve ends within milliseconds with
    // status Cancelled and the reason "the solve was cancelled"; a budget
    // solve that has found a solution ends as when its budget is spent,
    // solved with the shortest solution found so far.
    std::optional<CancelToken> cancel;
    // A shortest solution in the face-turn metric (a quarter or half turn
    // counts one), proven shortest, found by iterative deepening on the whole
    // cube: the first solution, in a fixed move order, at the first length
    // that has one; the same text for any number of threads, never with a
    // separator. It needs the optimal tables of the solver's level
    // (SolverOptions::optimal_level; about 73 MB more in the cache directory
    // at level 1), prepared on the first optimal solve when the solver was
    // not opened with SolverOptions::optimal. Without a budget, the search runs
    // until it has proven its answer (seconds to hours a cube) or time_limit
    // or cancel ends it (status TimeLimit or Cancelled, with the lower bound
    // proven so far). With a budget, the two-phase search first gives a
    // solution, then the optimal search raises the lower bound; when the
    // budget is spent before it ends, the result is the shortest solution
    // found so far with the lower bound proven so far (optimal false unless
    // the two meet). max_length still bounds the length (LengthLimit).
    // Not together with fast (status BadOption).
    bool optimal = false;
};

// Why `options` lie outside the parameters' ranges (above), in words that
// name the field, e.g. "budget must be from 0 to 1000000 seconds, not -1",
// or nothing when they lie within. A solve with such options fails with
// status BadOption and these words as its reason.
[[nodiscard]] KELVARO_API std::optional<std::string> invalid_options(const SolveOptions& options);

// How a batch of cubes is shared out.
struct BatchOptions {
    // Threads for the batch (0: all the solver's; never more than it has).
    // Each thread solves whole cubes while more cubes than threads are left;
    // the last cubes are each searched by the threads that are free. The
    // answers are the same for every count.
    unsigned threads = 0;
    // One cube at a time, each searched by all the threads.
    bool split = false;
    // Called once for each cube as soon as its outcome is known, with its
    // index, from any of the batch's threads and in any order.
    std::function<void(std::size_t index, const SolveOutcome&)> on_solved;
    // SolveOptions::on_improvement with the cube's index; called from the
    // thread that solves the cube. When set, it replaces the solve
    // options' own callback.
    std::function<void(std::size_t index, const SolveOutcome&, double seconds)> on_improvement;
    // Streaming batches only: called on the delivering thread when the next
    // result in order is not ready yet, before it waits, and again every
    // tenth of a second while it waits.
    std::function<void()> on_wait;
};

// The inputs of a streaming batch: the next facelet string, or nothing at
// the end. Called from one thread at a time, not necessarily the caller's;
// it may block.
using CubeSource = std::function<std::optional<std::string>()>;
// Receives each outcome of a streaming batch, in input order, on the calling
// thread, as soon as it and every one before it are known. Returning false
// ends the batch: no more inputs are read, and the solves under way are
// cancelled.
using OutcomeSink = std::function<bool(std::size_t index, SolveOutcome&& outcome)>;

struct SolverOptions {
    std::string cache_dir = std::string(DEFAULT_CACHE_DIR);
    // Also prepare the acceleration tables (extra files in the same
    // directory) and solve with them. The answers stay exactly the same,
    // only faster.
    bool accelerate = false;
    MessageSink sink;  // empty: standard_error_sink
    // The threads the solver may use, the calling thread included (0: one
    // per usable processor; at most MAX_THREADS). Its worker threads start
    // when a solve first needs them.
    unsigned threads = 0;
    // Also prepare the optimal search's tables (SolveOptions::optimal) when
    // opening, with their generation's progress to the sink.
    bool optimal = false;
    // The table level of the optimal search (OptimalLevel): 1 to
    // OPTIMAL_LEVELS, or 0 for the largest level complete in the cache
    // directory when the solver opens (level 1 when none is). Tables
    // missing from the cache are generated, on every usable processor, when
    // they are first needed; a level whose tables do not fit in memory is
    // refused (optimal_level_unfit), and optimal solves then fail.
    int optimal_level = 0;
};

// A solver: opening one makes the tables ready (prepared in the process once,
// then shared) and brings the cache files of its directory up to date, each
// loaded when it holds the correct table and otherwise written anew. A
// directory it cannot write leaves it solving all the same; its report says
// which tables were not saved.
class KELVARO_API Solver {
  public:
    explicit Solver(SolverOptions options = {});
    Solver(Solver&&) noexcept;
    Solver& operator=(Solver&&) noexcept;
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;
    // Closes the solver.
    ~Solver();

    // What opening it found and did in its cache directory, a table a line.
    [[nodiscard]] const PreparationReport& report() const;
    [[nodiscard]] const std::string& cache_dir() const;
    [[nodiscard]] bool accelerated() const;
    // The threads it may use, the caller's included.
    [[nodiscard]] unsigned threads() const;
    // The table level of its optimal solves (SolverOptions::optimal_level).
    [[nodiscard]] int optimal_level() const;

    // Solves one cube. The same input and options always give the same text.
    [[nodiscard]] SolveOutcome solve(std::string_view facelets,
                                     const SolveOptions& options = {}) const;

    // Solves each cube; results in input order, each exactly what solve()
    // gives for it. options.threads is not used.
    [[nodiscard]] std::vector<SolveOutcome> solve_many(std::span<const std::string> facelets,
                                                       const SolveOptions& options = {},
                                                       const BatchOptions& batch = {}) const;

    // Solves every cube that `next` yields, reading ahead of the answers,
    // and hands each outcome to `deliver` in input order. Returns how many
    // outcomes were delivered. An exception thrown by `next`, `deliver` or
    // `on_wait` ends the batch and comes out of this call; whatever ends
    // the batch, a call of `next` under way is waited for.
    std::size_t solve_stream(const CubeSource& next, const OutcomeSink& deliver,
                             const SolveOptions& options = {},
                             const BatchOptions& batch = {}) const;

    // The same, with the inputs of an iterator range.
    template <std::input_iterator It, std::sentinel_for<It> End>
    std::size_t solve_stream(It first, End last, const OutcomeSink& deliver,
                             const SolveOptions& options = {},
                             const BatchOptions& batch = {}) const {
        return solve_stream(
            [&]() -> std::optional<std::string> {
                if (first == last) return std::nullopt;
                return std::string(*first++);
            },
            deliver, options, batch);
    }

    // The first reason why `facelets` describes no possible cube, in words
    // (the text a failed solve gives), or nothing when it describes one.
    [[nodiscard]] std::optional<std::string> rejection_reason(std::string_view facelets) const;

    // Joins the solver's threads; later solves run on the calling thread
    // alone. No other thread may be inside a method of the solver.
    void close();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// ---- The default solver ----

struct PrepareOptions {
    std::string cache_dir = std::string(DEFAULT_CACHE_DIR);
    bool accelerate = false;  // also the acceleration tables, used by every later free solve
    MessageSink sink;         // empty: standard_error_sink
};

// Makes the tables ready for the free functions and brings the cache files
// of options.cache_dir up to date, as opening a Solver does; the first call
// (or the first free solve, with DEFAULT_CACHE_DIR) opens the default
// solver. A later call on a directory and with an acceleration choice
// already prepared returns an empty report at once.
[[nodiscard]] KELVARO_API PreparationReport prepare(const PrepareOptions& options = {});

// Solves one cube with the default solver.
[[nodiscard]] KELVARO_API SolveOutcome solve(std::string_view facelets,
                                             const SolveOptions& options = {});

// Solves each cube with the default solver on `threads` threads (0: one per
// usable processor); results in input order.
[[nodiscard]] KELVARO_API std::vector<SolveOutcome> solve_many(
    std::span<const std::string> facelets, const SolveOptions& options = {}, unsigned threads = 0);

// The first reason why `facelets` describes no possible cube, in words (the
// text a failed solve gives), or nothing when it describes one.
[[nodiscard]] KELVARO_API std::optional<std::string> rejection_reason(std::string_view facelets);

// ---- Cubes and moves ----

// Texts that messages show are cut after this many characters.
inline constexpr std::size_t MAX_QUOTED_TEXT = 40;

// `text` fit for a one-line message, as every message of the library and the
// command line shows a text: between double quotes, with each byte other
// than printable ASCII, the backslash and the double quote as \xHH, cut after
// MAX_QUOTED_TEXT characters and then marked by "...".
[[nodiscard]] KELVARO_API std::string quoted_text(std::string_view text);

// ---- Characters ----

// Texts are read as UTF-8 wherever the library counts or names characters
// (a facelet string's length, its first wrong character): a byte that
// starts no well-formed sequence is one character alone. A wrong character
// is named by its position among the characters and by its code point
// ("U+00E9"), or as "0xFF" for such a byte.
struct Utf8Character {
    std::string_view bytes;              // the character's bytes, within the text read
    std::optional<char32_t> code_point;  // nothing for a byte that starts no sequence
};

// The characters of `text`, in order.
[[nodiscard]] KELVARO_API std::vector<Utf8Character> utf8_characters(std::string_view text);

// How many characters `text` has.
[[nodiscard]] KELVARO_API std::size_t character_count(std::string_view text);

// A text, or why there is none.
struct TextResult {
    std::optional<std::string> text;
    SolveStatus status = SolveStatus::Solved;  // Solved when there is a text
    std::string error;                         // empty when there is a text
    [[nodiscard]] bool ok() const { return text.has_value(); }
};

// Move sequences are written in face-turn notation: a face letter U R F D L
// B, then nothing (quarter turn clockwise), "2" (half turn) or "'" (quarter
// turn anticlockwise; "’" and "2'" are read too); moves may stand apart or
// together ("RUR'U'"), and a lone "." (the phase separator of a solution) is
// skipped.

// The facelet string of `from` after `moves`; error `unknown move "X"`
// (status UnknownMove), or the rejection reason and status of `from` when it
// is no possible cube.
[[nodiscard]] KELVARO_API TextResult scramble(std::string_view moves,
                                              std::string_view from = SOLVED_CUBE);

// The inverse sequence of `moves`, in the same notation, separated by spaces.
[[nodiscard]] KELVARO_API TextResult invert_moves(std::string_view moves);

// Whether `moves` solve the cube `facelets`, and the cube they leave.
struct Verification {
    SolveStatus status = SolveStatus::Solved;  // Solved when the moves could be made
    bool solves = false;                       // the moves leave the solved cube
    std::string cube;                          // the facelet string the moves leave
    std::string error;  // why the moves could not be made; empty when they could
    [[nodiscard]] bool ok() const { return status == SolveStatus::Solved; }
};

// Makes `moves` on the cube `facelets` (error and status as scramble()
// gives them, for an unknown move or a cube that is no possible cube).
[[nodiscard]] KELVARO_API Verification verify(std::string_view facelets, std::string_view moves);

// The moves of a move sequence or a solution text, one a move in the
// notation solutions use ("R", "R2", "R'"), the phase separator left out;
// nothing when it holds something that is no move.
[[nodiscard]] KELVARO_API std::optional<std::vector<std::string>> move_list(std::string_view moves);

// The facelet string whose solution turns `start` into `goal`; both must be
// possible cubes (error "START: REASON" or "GOAL: REASON", with the status
// of the text that fails).
[[nodiscard]] KELVARO_API TextResult pattern(std::string_view start, std::string_view goal);

// A facelet string from any six distinct sticker symbols: each sticker is
// read as the face whose centre carries its symbol (status BadColors when it
// cannot be read so).
[[nodiscard]] KELVARO_API TextResult facelets_from_colors(std::string_view stickers);

// Uniformly random reachable cubes, drawn the same way for a seed on every
// platform (those of `kelvaro-cli random COUNT --seed SEED`).
class KELVARO_API RandomCubes {
  public:
    explicit RandomCubes(uint64_t seed);
    // The next cube of the sequence, as a facelet string.
    [[nodiscard]] std::string next();

  private:
    std::mt19937_64 engine_;
};

// The first `count` cubes of RandomCubes(seed).
[[nodiscard]] KELVARO_API std::vector<std::string> random_cubes(std::size_t count, uint64_t seed);

}  // namespace kelvaro
