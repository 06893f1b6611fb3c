// Generation of the acceleration tables by breadth-first fills on the
// table workers. Kept apart so that sanitizer builds can leave these hot
// loops uninstrumented: the tables they make are checked by their digests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "coordcube.h"
#include "symmetry.h"

namespace kelvaro {

class TableWorkers;

enum class AccelTable : uint8_t { TwistFlip, Phase1, Phase2 };

// Shown while the tables are generated.
class AccelProgress {
  public:
    AccelProgress(bool show, std::size_t total) : show_(show), total_(total) {}
    void add(std::size_t entries) {
        done_ += entries;
        if (!show_) return;
        constexpr int WIDTH = 40;
        const auto filled = static_cast<int>(WIDTH * std::min(done_, total_) / total_);
        std::string bar = "\rGenerating acceleration tables [";
        bar.append(static_cast<std::size_t>(filled), '#');
        bar.append(static_cast<std::size_t>(WIDTH - filled), ' ');
        bar += "] " + std::to_string(100 * std::min(done_, total_) / total_) + "%";
        std::fputs(bar.c_str(), stderr);
        std::fflush(stderr);
        drawn_ = true;
    }
    // Clears the bar; it comes back with the next step.
    void finish() {
        if (!show_ || !drawn_) return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        drawn_ = false;
    }

  private:
    bool show_;
    std::size_t total_;
    std::size_t done_ = 0;
    bool drawn_ = false;
};

// Fills `out` (of the table's byte size) with table `which`.
void generate_accel_table(AccelTable which, const SolverTables& t, const SymmetryTables& sym,
                          uint8_t* out, TableWorkers& workers, AccelProgress& progress);

}  // namespace kelvaro
