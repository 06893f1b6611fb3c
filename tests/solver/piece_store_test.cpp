#include "solver/split/piece_store.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

namespace kelvaro::split {
namespace {

using End = FirstUntaken::End;
constexpr uint64_t NO_CUTOFF = std::numeric_limits<uint64_t>::max();

// A store with the lock its additions need, and pieces for whole lengths.
class PieceStoreTest : public ::testing::Test {
  protected:
    void add_length(int32_t length) {
        const std::lock_guard lock(mutex_);
        store_.append({length_key(length), length, 0, {}, 0});
    }
    void add_mark(int32_t length) {
        const std::lock_guard lock(mutex_);
        store_.append_mark({length_key(length) | KEY_LIMIT_MARK, length, 0, {}, 0},
                           PieceState::LengthLimit);
    }
    PieceStore::SplitRecord split(uint32_t i, std::vector<uint8_t> moves) {
        const std::vector<uint8_t> bounds(moves.size(), 0);
        const std::lock_guard lock(mutex_);
        return store_.record_split(i, PieceState::Empty, {}, moves, bounds);
    }
    // Lengths 1 and 2 and the limit mark after 2; length 1 taken, to be split.
    FirstUntaken two_lengths_first_taken_to_split() {
        add_length(1);
        add_length(2);
        add_mark(2);
        const FirstUntaken first =
            store_.take_first(NO_CUTOFF, [](const Subtree& p) { return p.length == 1; });
        EXPECT_EQ(first.end, End::Took);
        EXPECT_TRUE(first.split);
        EXPECT_EQ(key(first), length_key(1));
        return first;
    }
    // The next take, splitting nothing.
    FirstUntaken take() {
        return store_.take_first(NO_CUTOFF, [](const Subtree&) { return false; });
    }
    uint64_t key(const FirstUntaken& taken) const { return store_.at(taken.index).subtree.key; }
    void end_empty(uint32_t i) {
        ASSERT_TRUE(store_.claim_end(i));
        store_.publish_end(i, PieceState::Empty, {}, 0);
    }

    std::mutex mutex_;
    PieceStore store_;
};

// Pieces are taken in search order: the pieces of a split come right after
// the split piece, before the pieces taken already after it, and a piece
// taken stays taken.
TEST_F(PieceStoreTest, TakesInSearchOrderWithSplitsBehindTheCursor) {
    const FirstUntaken first = two_lengths_first_taken_to_split();
    const FirstUntaken second = take();
    ASSERT_EQ(second.end, End::Took);
    EXPECT_EQ(key(second), length_key(2));
    EXPECT_EQ(take().end, End::AllTaken);  // the mark has ended where it stands

    ASSERT_EQ(split(first.index, {3, 7, 12}), PieceStore::SplitRecord::Recorded);
    // In the order the split lists them, which is the search's.
    for (const uint8_t move : {3, 7, 12}) {
        const FirstUntaken child = take();
        ASSERT_EQ(child.end, End::Took) << int{move};
        const Subtree& s = store_.at(child.index).subtree;
        EXPECT_EQ(s.key, length_key(1) | move_key(0, move));
        EXPECT_EQ(s.fixedLevels, 1);
        EXPECT_EQ(s.moves[0], move);
    }
    EXPECT_EQ(take().end, End::AllTaken);
    // A second split of the same piece records nothing.
    EXPECT_EQ(split(first.index, {1}), PieceStore::SplitRecord::AlreadyEnded);
}

// A walker whose walk overlaps a split of a piece behind it must not move
// the cursor past the new pieces, although the cursor's index is still where
// the walker found it: the version tells it that pieces came in.
TEST_F(PieceStoreTest, PiecesAddedDuringAWalkAreNotSkipped) {
    const FirstUntaken first = two_lengths_first_taken_to_split();
    // The walk passes the first piece (taken) and, just before it takes the
    // second, the first piece's split comes in behind it.
    const FirstUntaken second = store_.take_first(NO_CUTOFF, [&](const Subtree&) {
        EXPECT_EQ(split(first.index, {4, 9}), PieceStore::SplitRecord::Recorded);
        return false;
    });
    ASSERT_EQ(second.end, End::Took);
    EXPECT_EQ(key(second), length_key(2));
    for (const uint8_t move : {4, 9}) {
        const FirstUntaken child = take();
        ASSERT_EQ(child.end, End::Took);
        EXPECT_EQ(key(child), length_key(1) | move_key(0, move));
    }
    EXPECT_EQ(take().end, End::AllTaken);
}

// The walk stops at the cutoff; a second run is offered only for a piece
// taken once and not yet ended, up to the first piece nobody has taken; the
// first run to end a piece ends it; the settle pointer passes the pieces
// that ended empty and names the first that ended otherwise.
TEST_F(PieceStoreTest, CutoffSecondRunsEndsAndSettling) {
    for (int32_t length = 1; length <= 3; ++length) add_length(length);
    add_mark(3);
    EXPECT_EQ(store_.take_first(length_key(1), [](const Subtree&) { return false; }).end,
              End::Took);
    EXPECT_EQ(store_.take_first(length_key(1), [](const Subtree&) { return false; }).end,
              End::PastCutoff);
    const auto any = [](const Subtree&, int64_t) { return true; };
    const std::optional<uint32_t> again = store_.take_second_run(64, NO_CUTOFF, any);
    ASSERT_TRUE(again);
    EXPECT_EQ(store_.at(*again).subtree.length, 1);
    // Taken twice already; the second length nobody has taken.
    EXPECT_FALSE(store_.take_second_run(64, NO_CUTOFF, any));
    EXPECT_EQ(store_.settle(), std::nullopt);

    end_empty(*again);
    EXPECT_FALSE(store_.claim_end(*again));    // the other run ends nothing
    EXPECT_EQ(store_.settle(), std::nullopt);  // the second length waits
    const FirstUntaken second = take();
    const FirstUntaken third = take();
    ASSERT_EQ(third.end, End::Took);
    ASSERT_TRUE(store_.claim_end(third.index));
    store_.publish_end(third.index, PieceState::Found, {}, 21);
    EXPECT_EQ(store_.settle(), std::nullopt);  // an earlier piece may still have an answer
    end_empty(second.index);
    EXPECT_EQ(store_.settle(), third.index);
    EXPECT_EQ(store_.at(third.index).total, 21);
}

// Threads take, split and end pieces at once: every piece is taken, ended
// exactly once and in the list in key order, the settle pointer reaches the
// limit mark, and the work of the pieces adds up to the leaves'.
TEST_F(PieceStoreTest, ThreadsEndEveryPieceOnce) {
    constexpr int32_t LEVELS = 2;
    constexpr std::size_t THREADS = 4;
    add_length(3);
    add_mark(3);
    std::array<uint8_t, N_MOVE> moves{};
    std::iota(moves.begin(), moves.end(), uint8_t{0});
    const std::array<uint8_t, N_MOVE> bounds{};
    std::atomic<bool> final{false};
    std::atomic<uint32_t> finalIndex{PieceStore::NONE};
    std::atomic<int> runs{0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto settle = [&] {
        if (const std::optional<uint32_t> r = store_.settle()) {
            finalIndex = *r;
            final = true;
        }
    };
    const auto work = [&] {
        while (!final && std::chrono::steady_clock::now() < until) {
            const FirstUntaken first = store_.take_first(
                NO_CUTOFF, [](const Subtree& p) { return p.fixedLevels < LEVELS; });
            std::optional<uint32_t> run;
            if (first.end == End::Took) {
                if (first.split) {
                    {
                        const std::lock_guard lock(mutex_);
                        (void)store_.record_split(first.index, PieceState::Empty, {}, moves,
                                                  bounds);
                    }
                    settle();
                    continue;
                }
                run = first.index;
            } else if (first.end == End::AllTaken) {
                // Only pieces searched whole: a second run of a split would
                // search it whole and leave no pieces below it.
                run = store_.take_second_run(64, NO_CUTOFF, [](const Subtree& p, int64_t) {
                    return p.fixedLevels == LEVELS;
                });
            }
            if (!run) {
                std::this_thread::yield();
                continue;
            }
            ++runs;
            if (store_.claim_end(*run)) {
                SearchStats leaf;
                leaf.phase1_nodes = 1;
                store_.publish_end(*run, PieceState::Empty, leaf, 0);
            }
            settle();
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < THREADS; ++t) threads.emplace_back(work);
    for (std::thread& t : threads) t.join();
    ASSERT_TRUE(final) << "the pieces never all ended";
    EXPECT_EQ(store_.at(finalIndex).state.load(), PieceState::LengthLimit);

    std::size_t pieces = 0;
    uint64_t previous = 0;
    for (uint32_t i = PieceStore::FIRST; i != finalIndex; i = store_.at(i).next.load()) {
        const PieceStore::Piece& p = store_.at(i);
        EXPECT_EQ(p.state.load(), PieceState::Empty);
        EXPECT_NE(p.taken.load(), PieceStore::UNTAKEN);
        if (pieces > 0) {
            EXPECT_GT(p.subtree.key, previous);
        }
        previous = p.subtree.key;
        ++pieces;
    }
    constexpr std::size_t LEAVES = N_MOVE * N_MOVE;
    EXPECT_EQ(pieces, 1 + N_MOVE + LEAVES);
    EXPECT_GE(runs.load(), static_cast<int>(LEAVES));
    EXPECT_EQ(store_.work_through(finalIndex).phase1_nodes, LEAVES);
}

}  // namespace
}  // namespace kelvaro::split
