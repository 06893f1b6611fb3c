// Generation of the acceleration tables by breadth-first fills on the
// table workers. Kept apart so that sanitizer builds can leave these hot
// loops uninstrumented: the tables they make are checked by their digests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "kelvaro/kelvaro.h"
#include "solver/coordcube.h"
#include "symmetry.h"

namespace kelvaro {

class TableWorkers;

enum class AccelTable : uint8_t { TwistFlip, Phase1, Phase2 };

// How far the generation of one table is, sent to a sink as progress
// messages with an empty text: the fraction of its entries reached, each
// time it passes a further hundredth (at most about a hundred messages).
class AccelProgress {
  public:
    // No messages for an empty sink.
    AccelProgress(MessageSink sink, std::string_view table, std::size_t total)
        : sink_(std::move(sink)), table_(table), total_(std::max<std::size_t>(total, 1)) {}
    void add(std::size_t entries) {
        done_ = std::min(done_ + entries, total_);
        const std::size_t percent = 100 * done_ / total_;
        if (!sink_ || (sent_ && percent <= percent_)) return;
        sent_ = true;
        percent_ = percent;
        sink_(Message{MessageKind::Progress,
                      {},
                      static_cast<double>(done_) / static_cast<double>(total_),
                      table_});
    }
    // The generation is complete: the last message says so.
    void finish() {
        if (percent_ < 100 || !sent_) add(total_);
    }

  private:
    MessageSink sink_;
    std::string_view table_;
    std::size_t total_;
    std::size_t done_ = 0;
    std::size_t percent_ = 0;
    bool sent_ = false;
};

// Fills `out` (of the table's byte size) with table `which`.
void generate_accel_table(AccelTable which, const SolverTables& t, const SymmetryTables& sym,
                          uint8_t* out, TableWorkers& workers, AccelProgress& progress);

// The distance tables of the optimal search, one nibble an entry: the exact
// phase-one distance per flip-slice class and twist (the entries of
// FlipSliceSym_Twist_Prun in full), and the distance of the corners alone
// per corner class and twist.
inline constexpr std::size_t N_CORNER_EXACT = std::size_t{N_CORNER8_CLASS} * N_TWIST;
inline constexpr std::size_t PHASE1_NIBBLE_BYTES =
    (std::size_t{N_FLIPSLICE_CLASS} * N_TWIST + 1) / 2;                      // 70,454,705
inline constexpr std::size_t CORNER_EXACT_BYTES = (N_CORNER_EXACT + 1) / 2;  // 3,026,808

enum class OptimalTable : uint8_t { Phase1, Corners };

// Fills `out` (of the table's byte size) with table `which`.
void generate_optimal_table(OptimalTable which, const SolverTables& t, const SymmetryTables& sym,
                            uint8_t* out, TableWorkers& workers, AccelProgress& progress);

}  // namespace kelvaro
