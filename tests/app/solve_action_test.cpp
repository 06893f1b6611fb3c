/*
 * Checks how the window turns solver results and messages into text. Buffers are first filled with
 * junk, so a missing terminator or leftover characters would show up in the compared view. Message
 * output is checked by capturing both standard streams around each call. The last test runs the
 * whole path, from a cube string through a solver that opens its tables on demand to the text in
 * the buffer, and watches the notices to tell when tables are built.
 */
#include "solve_action.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace kelvaro {
namespace {

// A buffer full of junk, as left behind by an earlier longer text.
SolutionText junk_buffer() {
    SolutionText buffer;
    buffer.fill('#');
    return buffer;
}

TEST(StoreSolutionText, CopiesAtMost511BytesAndClearsTheRest) {
    // The lengths cover empty, short, and both sides of the limit: 510 and 511 characters fit
    // whole, while 512 and 600 are cut to 511.
    for (const std::size_t length : {0U, 1U, 30U, 510U, 511U, 512U, 600U}) {
        SCOPED_TRACE(length);
        std::string text(length, 'R');
        // A repeating pattern instead of one letter, so that a shifted or reordered copy also
        // fails the comparison.
        for (std::size_t i = 0; i < length; ++i) text[i] = "UR2 "[i % 4];
        SolutionText buffer = junk_buffer();
        store_solution_text(text, buffer);
        const std::size_t kept = std::min<std::size_t>(length, 511);
        EXPECT_EQ(solution_text_view(buffer), text.substr(0, kept));
        EXPECT_TRUE(
            std::all_of(buffer.begin() + kept, buffer.end(), [](char c) { return c == 0; }));
    }
}

TEST(StoreSolutionText, NoResultWritesNoSolutionOverAnyEarlierText) {
    SolutionText buffer = junk_buffer();
    store_solution_text(std::nullopt, buffer);
    EXPECT_EQ(solution_text_view(buffer), "No solution!");

    // These 36 characters are longer than the 12 of the fixed answer, so the second store must end
    // the text itself or the old moves would follow it.
    store_solution_text("U R F D L B U R F D L B U R F D L B ", buffer);
    store_solution_text(std::nullopt, buffer);
    EXPECT_EQ(solution_text_view(buffer), "No solution!");
}

TEST(WriteMessage, EndsTheTextAfterTheMessage) {
    SolutionText buffer = junk_buffer();
    write_message("Invalid cube!", buffer);
    EXPECT_EQ(solution_text_view(buffer), "Invalid cube!");
    write_message(std::string(700, 'x'), buffer);
    EXPECT_EQ(solution_text_view(buffer).size(), 511U);
    // The 700 characters fill indexes 0 to 510, which leaves index 511 for the terminator.
    EXPECT_EQ(buffer[511], '\0');
}

// The window prints its messages where it always has: progress lines on
// standard output, everything else on standard error; of a message with a
// detailed text, only its fixed text.
TEST(WindowSink, ProgressGoesToStandardOutputTheRestToStandardError) {
    const struct {
        MessageKind kind;
        std::string_view text;
        bool on_stdout;
        std::string_view detail = {};
    } cases[]{
        {MessageKind::Notice, "Cache table cache/twistMove was not found. Recalculating.\n", false},
        {MessageKind::Notice, "Cache table cache/twistMove was not found. Recalculating.\n", false,
         "cannot read cache table cache/twistMove: Permission denied. Recalculating.\n"},
        {MessageKind::Warning, "cannot create cache tables directory\n", false,
         "cannot create cache directory cache: Not a directory\n"},
        {MessageKind::Warning, "Cache table cache/twistMove could not be saved: full\n", false},
        {MessageKind::Progress, "2\n", true},
        {MessageKind::Progress, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        window_sink(
            Message{c.kind, c.text, 0.5, "twistMove", "cache/twistMove", "a reason", c.detail});
        const std::string out = ::testing::internal::GetCapturedStdout();
        // Fetching the output also ends the capture, so both streams are read in every pass before
        // the next one starts capturing.
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(out, c.on_stdout ? c.text : "");
        EXPECT_EQ(err, c.on_stdout ? "" : c.text);
    }
}

// The solver is opened by the first solve, on the window's directory, and
// once: a later solve finds it ready.
TEST(WindowSolver, OpensOnTheFirstSolveAndSolvesWithTheWindowsArguments) {
    const test::TempDir dir;
    const std::filesystem::path cache = dir.path() / "cache";
    std::vector<std::string> notices;
    // The sink holds a reference to notices, which is declared first and so outlives the solver.
    WindowSolver solver(cache.string(), [&](const Message& m) {
        if (m.kind == MessageKind::Notice) notices.emplace_back(m.text);
    });
    // Constructing the solver must not touch the disk.
    EXPECT_FALSE(std::filesystem::exists(cache));

    SolutionText buffer = junk_buffer();
    solve_action("DUUDUUDUURRRRRRBBBLFFBFFBRRUDDUDDUDDFFFLLLLLLBBRBBFLLF", buffer, solver);
    EXPECT_EQ(solution_text_view(buffer), "L2 . D ");
    EXPECT_TRUE(std::filesystem::is_regular_file(cache / "twistMove"));
    // Stops the test here when no notice came, since the next check reads the first element.
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices[0],
              "Cache table " + (cache / "twistMove").string() + " was not found. Recalculating.\n");
    EXPECT_EQ(solver.get().cache_dir(), cache.string());

    const std::size_t seen = notices.size();
    // Right length but a single face letter, so it is no cube and gets the fixed answer.
    solve_action(std::string(54, 'U'), buffer, solver);
    EXPECT_EQ(solution_text_view(buffer), "No solution!");
    // An unchanged count shows that the second solve did not rebuild any tables.
    EXPECT_EQ(notices.size(), seen);
}

}  // namespace
}  // namespace kelvaro
