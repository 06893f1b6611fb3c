#include "solve_action.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace kelvaro {
namespace {

// A buffer full of junk, as left behind by an earlier longer text.
SolutionText junk_buffer() {
    SolutionText buffer;
    buffer.fill('#');
    return buffer;
}

TEST(StoreSolutionText, CopiesAtMost511BytesAndClearsTheRest) {
    for (const std::size_t length : {0U, 1U, 30U, 510U, 511U, 512U, 600U}) {
        SCOPED_TRACE(length);
        std::string text(length, 'R');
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
    EXPECT_EQ(buffer[511], '\0');
}

}  // namespace
}  // namespace kelvaro
