// The public interface: the one preparation of the process (its report, its
// messages, and that nothing can read the tables before it), solving one
// cube and many.
#include "kelvaro/kelvaro.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "solver/coordcube.h"
#include "solver/cubiecube.h"
#include "solver/random_cube.h"
#include "solver/search.h"
#include "solver/table_preparation.h"
#include "test_support.h"

namespace kelvaro {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view D_PRIME_L2 = "DUUDUUDUURRRRRRBBBLFFBFFBRRUDDUDDUDDFFFLLLLLLBBRBBFLLF";

// The first preparation of a process can be seen only in a fresh one: these
// tests run their checks in a child process started anew, which reports a
// failed check on standard error and with exit status 1.
class FreshProcess : public ::testing::Test {
  public:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    // A directory under the build tree for the child, emptied.
    static fs::path work_dir(std::string_view name) {
        const fs::path dir = fs::path(KELVARO_BINARY_DIR) / "library-test" / name;
        fs::remove_all(dir);
        fs::create_directories(dir);
        return dir;
    }

    // Makes sure the shared cache holds all twelve tables, without touching
    // the process's tables.
    static void fill_shared_cache() {
        const auto storage = make_table_storage();
        (void)prepare_table_storage(*storage, test::shared_cache_dir(), quiet_sink);
    }
};

[[noreturn]] void finish(const std::vector<std::string>& failures) {
    for (const std::string& f : failures) std::fprintf(stderr, "check failed: %s\n", f.c_str());
    std::fflush(stderr);
    std::_Exit(failures.empty() ? 0 : 1);
}

[[noreturn]] void phase_two_first() {
    FreshProcess::fill_shared_cache();
    const fs::path dir = FreshProcess::work_dir("phase-two-first");
    fs::create_directory_symlink(test::shared_cache_dir(), dir / DEFAULT_CACHE_DIR);
    if (::chdir(dir.c_str()) != 0) finish({"chdir"});
    std::vector<std::string> failures;
    searchpath_t path = start_searchpath(get_coordcube(get_cubiecube()));
    if (totalDepth(path, 0, DEFAULT_MAX_LENGTH) != 0) failures.emplace_back("totalDepth");
    const auto text =
        solution(D_PRIME_L2, DEFAULT_MAX_LENGTH, DEFAULT_TIME_LIMIT, 1, test::shared_cache_dir());
    if (text != "L2 . D ") failures.push_back("solution " + text.value_or("(none)"));
    finish(failures);
}

// Phase two called before anything prepared the tables used to derive the
// search's copies from zeroed storage, once for the process, so that every
// later solve was wrong. Now it prepares the tables (from the default cache
// directory) first.
TEST_F(FreshProcess, PhaseTwoBeforeAnySolvePreparesTheTablesFirst) {
    EXPECT_EXIT(phase_two_first(), ::testing::ExitedWithCode(0), "");
}

[[noreturn]] void prepare_twice() {
    FreshProcess::fill_shared_cache();
    const fs::path dir = FreshProcess::work_dir("first-prepare");
    for (const auto& e : fs::directory_iterator(test::shared_cache_dir()))
        if (e.is_regular_file() && !e.path().filename().string().starts_with("."))
            fs::copy_file(e.path(), dir / e.path().filename());
    fs::remove(dir / "twistMove");
    fs::resize_file(dir / "flipMove", 100);

    std::vector<std::pair<MessageKind, std::string>> messages;
    PrepareOptions options;
    options.cache_dir = dir.string();
    // The progress lines: their texts, fractions and table.
    std::string progress;
    options.sink = [&](const Message& message) {
        if (message.kind == MessageKind::Progress) {
            progress += std::string(message.text) + std::to_string(message.fraction) + " " +
                        std::string(message.table) + "\n";
            return;
        }
        messages.emplace_back(message.kind, std::string(message.text));
    };
    std::vector<std::string> failures;
    const PreparationReport first = prepare(options);
    if (first.tables.size() != 12) failures.emplace_back("12 tables");
    for (const TableReport& t : first.tables) {
        const TableSource expected = t.name == "twistMove"  ? TableSource::Generated
                                     : t.name == "flipMove" ? TableSource::Regenerated
                                                            : TableSource::Loaded;
        if (t.source != expected) failures.push_back("source of " + t.name);
        if (t.saved != (expected != TableSource::Loaded)) failures.push_back("saved " + t.name);
    }
    if (!first.all_saved()) failures.emplace_back("all_saved");
    const std::vector<std::pair<MessageKind, std::string>> expected{
        {MessageKind::Notice,
         "Cache table " + options.cache_dir + "/twistMove was not found. Recalculating.\n"},
        {MessageKind::Notice,
         "Cache table " + options.cache_dir + "/flipMove is damaged. Recalculating.\n"},
    };
    if (messages != expected) failures.emplace_back("messages");
    if (fs::file_size(dir / "flipMove") != 73728) failures.emplace_back("flipMove saved");

    // The same directory again: nothing to do.
    if (!prepare(options).tables.empty()) failures.emplace_back("second report");
    if (messages.size() != 2) failures.emplace_back("second messages");

    // Another directory is made complete from the tables in memory, with
    // the messages of a preparation that generates every table.
    messages.clear();
    options.cache_dir = (dir / "elsewhere").string();
    const PreparationReport elsewhere = prepare(options);
    if (elsewhere.tables.size() != 12 || !elsewhere.all_saved())
        failures.emplace_back("elsewhere report");
    for (const TableReport& t : elsewhere.tables) {
        if (t.source != TableSource::Generated) failures.push_back("elsewhere source " + t.name);
        if (test::read_file(dir / "elsewhere" / t.name) != test::read_file(dir / t.name))
            failures.push_back("elsewhere file " + t.name);
    }
    const auto notices = std::count_if(messages.begin(), messages.end(), [](const auto& m) {
        return m.first == MessageKind::Notice && m.second.ends_with("not found. Recalculating.\n");
    });
    if (notices != 12 || messages.size() != 12) failures.emplace_back("elsewhere notices");
    if (progress !=
        "1\n0.000000 Slice_URFtoDLF_Parity_Prun\n2\n0.500000 Slice_URFtoDLF_Parity_Prun\n"
        "3\n1.000000 Slice_URFtoDLF_Parity_Prun\n")
        failures.push_back("progress lines " + progress);
    if (solve(D_PRIME_L2).text != "L2 . D ") failures.emplace_back("solve");
    finish(failures);
}

// The first prepare() reports on every table and sends the cache notices to
// its sink; a damaged file is regenerated. A later call on the same
// directory does nothing; one on another directory writes its files from
// the tables in memory. Solves use the tables prepared.
TEST_F(FreshProcess, PrepareBringsEachNewDirectoryUpToDate) {
    EXPECT_EXIT(prepare_twice(), ::testing::ExitedWithCode(0), "");
}

class Library : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        PrepareOptions options;
        options.cache_dir = test::shared_cache_dir();
        (void)prepare(options);
    }
};

TEST_F(Library, VersionIsThreeNumbers) {
    const std::string text(version());
    int major = -1;
    int minor = -1;
    int patch = -1;
    char end = 0;
    EXPECT_EQ(std::sscanf(text.c_str(), "%d.%d.%d%c", &major, &minor, &patch, &end), 3) << text;
    EXPECT_EQ(major, 0);
    EXPECT_EQ(minor, 3);
}

// Each way a solve ends, with its status, text and reason.
TEST_F(Library, SolveGivesTheTextOrTheStatusAndReason) {
    // The cases point at their options: an array of aggregates holding
    // std::function members makes GCC 12 warn about its own copies.
    const SolveOptions defaults;
    SolveOptions noSeparator;
    noSeparator.separator = false;
    SolveOptions short1;
    short1.max_length = 1;
    SolveOptions outOfTime;
    outOfTime.time_limit = -1;
    SolveOptions negativeBudget;
    negativeBudget.budget = -1;
    SolveOptions hugeBudget;
    hugeBudget.budget = MAX_BUDGET + 0.5;
    SolveOptions tooManyThreads;
    tooManyThreads.threads = MAX_THREADS + 1;
    SolveOptions fastAndOptimal;
    fastAndOptimal.fast = true;
    fastAndOptimal.optimal = true;
    const std::string tooLong = std::string(D_PRIME_L2) + " ";
    std::mt19937_64 g(5);
    const struct {
        std::string cube;
        const SolveOptions* options;
        SolveStatus status;
        std::string text;
        std::string reason;  // its beginning
    } cases[]{
        {std::string(D_PRIME_L2), &defaults, SolveStatus::Solved, "L2 . D ", ""},
        {std::string(D_PRIME_L2), &noSeparator, SolveStatus::Solved, "L2 D ", ""},
        {std::string(D_PRIME_L2), &short1, SolveStatus::LengthLimit, "",
         "no solution of at most 1 move found"},
        {random_cube(g), &outOfTime, SolveStatus::TimeLimit, "", "the time limit of -1 seconds"},
        {tooLong, &defaults, SolveStatus::TooLong, "",
         "the facelet string has 55 characters; it needs exactly 54"},
        {"UUU", &defaults, SolveStatus::TooShort, "", "the facelet string has 3 characters"},
        {std::string(53, 'U') + "x", &defaults, SolveStatus::BadCharacter, "", "character 'x'"},
        {std::string(54, 'U'), &defaults, SolveStatus::BadCount, "",
         "each face letter must appear"},
        {std::string(D_PRIME_L2).substr(0, 53) + "\u00E9", &defaults, SolveStatus::BadCharacter, "",
         "character U+00E9 at position 54"},
        {std::string(D_PRIME_L2), &negativeBudget, SolveStatus::BadOption, "",
         "budget must be from 0 to 1000000 seconds, not -1"},
        {std::string(D_PRIME_L2), &hugeBudget, SolveStatus::BadOption, "",
         "budget must be from 0 to 1000000 seconds, not 1000000.5"},
        {std::string(D_PRIME_L2), &tooManyThreads, SolveStatus::BadOption, "",
         "threads must be from 0 to 1024, not 1025"},
        {std::string(D_PRIME_L2), &fastAndOptimal, SolveStatus::BadOption, "",
         "fast and optimal cannot be asked for together"},
    };
    for (const auto& c : cases) {
        const SolveOutcome o = solve(c.cube, *c.options);
        EXPECT_EQ(o.status, c.status) << c.cube;
        EXPECT_EQ(o.text, c.text) << c.cube;
        EXPECT_EQ(o.moves, move_list(o.text).value()) << c.cube;
        EXPECT_TRUE(o.reason.starts_with(c.reason)) << c.cube << ": " << o.reason;
        EXPECT_EQ(o.reason.empty(), o.solved()) << c.cube;
    }
}

// A text longer than a cube gets the same words from every public function
// that takes a cube, never an answer made from its first 54 characters.
TEST_F(Library, TextsLongerThanACubeAreRefusedEverywhere) {
    const std::string tooLong = std::string(D_PRIME_L2) + "U";
    const std::string reason = "the facelet string has 55 characters; it needs exactly 54";
    EXPECT_EQ(rejection_reason(tooLong), reason);
    EXPECT_EQ(solve(tooLong).reason, reason);
    EXPECT_EQ(scramble("R", tooLong).error, reason);
    EXPECT_EQ(pattern(tooLong, SOLVED_CUBE).error, "START: " + reason);
    EXPECT_EQ(pattern(SOLVED_CUBE, tooLong).error, "GOAL: " + reason);
    EXPECT_EQ(rejection_reason(D_PRIME_L2), std::nullopt);
}

// Many cubes on any number of threads: every answer is what solve() gives
// for its cube, in input order, failures included.
TEST_F(Library, SolveManyGivesWhatSolveGivesInInputOrder) {
    std::mt19937_64 g(11);
    std::vector<std::string> cubes;
    for (int i = 0; i < 12; ++i) cubes.push_back(random_cube(g));
    cubes.insert(cubes.begin() + 3, "not a cube");
    cubes.emplace_back(SOLVED_CUBE);
    std::vector<SolveOutcome> one;
    for (const std::string& cube : cubes) one.push_back(solve(cube));
    for (const unsigned threads : {1U, 3U, 0U, 64U}) {
        const std::vector<SolveOutcome> many = solve_many(cubes, {}, threads);
        ASSERT_EQ(many.size(), cubes.size());
        for (std::size_t i = 0; i < cubes.size(); ++i) {
            EXPECT_EQ(many[i].status, one[i].status) << threads << " threads, cube " << i;
            EXPECT_EQ(many[i].text, one[i].text) << threads << " threads, cube " << i;
            EXPECT_EQ(many[i].reason, one[i].reason) << threads << " threads, cube " << i;
            EXPECT_EQ(many[i].stats.phase1_nodes, one[i].stats.phase1_nodes);
        }
    }
    EXPECT_TRUE(solve_many({}, {}, 4).empty());
}

// The user's cache directory from the environment, in its order of choice.
TEST(UserCacheDir, FollowsTheEnvironment) {
    const struct {
        const char *kelvaro, *xdg, *home;
        std::string dir;
    } cases[]{
        {"/k", "/x", "/h", "/k"},
        {"", "/x", "/h", "/x/kelvaro"},
        {nullptr, "/x", "/h", "/x/kelvaro"},
        {nullptr, "relative", "/h", "/h/.cache/kelvaro"},
        {nullptr, "", "/h", "/h/.cache/kelvaro"},
        {nullptr, nullptr, nullptr, std::string(DEFAULT_CACHE_DIR)},
        {"rel/dir", nullptr, nullptr, "rel/dir"},
    };
    const auto keep = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto set = [](const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    };
    const std::optional<std::string> kelvaro = keep("KELVARO_CACHE"), xdg = keep("XDG_CACHE_HOME"),
                                     home = keep("HOME");
    for (const auto& c : cases) {
        set("KELVARO_CACHE", c.kelvaro);
        set("XDG_CACHE_HOME", c.xdg);
        set("HOME", c.home);
        EXPECT_EQ(user_cache_dir(), c.dir);
    }
    // On a fresh account the levels above the directory are made, not the
    // directory itself: a solver makes that one and reports its failure.
    const test::TempDir fresh;
    set("KELVARO_CACHE", nullptr);
    set("XDG_CACHE_HOME", nullptr);
    set("HOME", fresh.str().c_str());
    EXPECT_EQ(user_cache_dir_with_parents(), fresh.str() + "/.cache/kelvaro");
    EXPECT_TRUE(std::filesystem::is_directory(fresh.path() / ".cache"));
    EXPECT_FALSE(std::filesystem::exists(fresh.path() / ".cache/kelvaro"));
    set("KELVARO_CACHE", kelvaro ? kelvaro->c_str() : nullptr);
    set("XDG_CACHE_HOME", xdg ? xdg->c_str() : nullptr);
    set("HOME", home ? home->c_str() : nullptr);
}

}  // namespace
}  // namespace kelvaro
