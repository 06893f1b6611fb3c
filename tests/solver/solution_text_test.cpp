/*
 * Checks how a move record becomes text, by comparing solutionToString with exact strings for
 * hand-filled records, including lengths of zero, below zero and past the record's end.
 */
#include <gtest/gtest.h>

#include "solver/search.h"
#include "solver/solution_text.h"

namespace kelvaro {
namespace {

// Fills levels from 0 upward and leaves the rest zero; nothing checks the bound, so the list must
// not outgrow the record.
searchpath_t moves(std::initializer_list<std::pair<int32_t, int32_t>> axisPower) {
    searchpath_t p{};
    std::size_t i = 0;
    for (const auto& [axis, power] : axisPower) {
        p.axis[i] = axis;
        p.power[i] = power;
        ++i;
    }
    return p;
}

TEST(SolutionTextTest, WritesTokensAndTheSeparator) {
    const searchpath_t uPrime = moves({{0, 3}});
    const searchpath_t l2d = moves({{4, 2}, {3, 1}});
    const searchpath_t all = moves({{0, 1}, {1, 2}, {2, 3}, {3, 1}, {4, 2}, {5, 3}});
    const struct {
        // A reference, so the records above must outlive the table.
        const searchpath_t& path;
        int32_t length, separatorAfter;
        std::string expected;
    } cases[] = {
        {uPrime, 1, 1, "U' . "}, {uPrime, 1, -1, "U' "},
        {l2d, 2, 1, "L2 . D "},  {l2d, 2, -1, "L2 D "},
        {l2d, 2, 2, "L2 D . "},  // after the last move: the text ends with ". "
        {l2d, 2, 3, "L2 D "},    // beyond the moves: no separator
        {l2d, 2, 0, "L2 D "},    {all, 6, -1, "U R2 F' D L2 B' "},
        {uPrime, 0, 1, ""},      {uPrime, 0, -1, ""},
        {uPrime, -3, 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(solutionToString(c.path, c.length, c.separatorAfter), c.expected)
            << c.length << " / " << c.separatorAfter;
}

TEST(SolutionTextTest, LengthBeyondTheRecordReadsOnlyTheRecord) {
    searchpath_t p{};
    p.axis.fill(0);
    p.power.fill(1);
    // With power 1 and no separator each level gives two characters, "U" and a space, so the
    // text's size counts the levels read.
    const std::string text = solutionToString(p, SEARCH_LEVELS + 10, -1);
    EXPECT_EQ(text.size(), 2U * SEARCH_LEVELS);
}

}  // namespace
}  // namespace kelvaro
