// The classes of a coordinate's values under the 16 symmetries of the U-D
// axis: which class each value is in, through which symmetry, and each
// class's representative and the symmetries that keep it fixed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "solver/table_workers.h"
#include "symmetry.h"

namespace kelvaro {

// Classes of `count` values under conj. Each class's representative is its
// smallest value and the classes are numbered in the order of their
// representatives; a member w gets the inverse of the first symmetry s with
// conj(rep, s) = w. Done on the workers in slices of values: first the
// representatives of each slice are found (values that no symmetry makes
// smaller) and counted, which numbers the classes; then each slice's
// representatives fill in their own classes (no two slices write the same
// entry, since the classes are disjoint).
template <typename Conj, typename Rep>
void classify(int count, Conj&& conj, std::vector<ClassSym>& classOf, std::vector<Rep>& rep,
              std::vector<uint16_t>& stabilizer, TableWorkers& workers) {
    constexpr ClassSym NONE = ~ClassSym{0};
    constexpr std::size_t SLICE = 2048;
    const auto n = static_cast<std::size_t>(count);
    const std::size_t slices = (n + SLICE - 1) / SLICE;
    const auto slice_end = [&](std::size_t k) { return std::min(n, (k + 1) * SLICE); };
    classOf.assign(n, NONE);
    std::vector<uint8_t> isRep(n, 0);
    std::vector<uint32_t> firstClass(slices + 1, 0);
    workers.parallel_for(slices, [&](std::size_t k) {
        uint32_t reps = 0;
        for (std::size_t v = k * SLICE; v < slice_end(k); ++v) {
            bool smallest = true;
            for (int s = 1; s < N_SYM && smallest; ++s)
                smallest = conj(static_cast<int>(v), s) >= static_cast<uint32_t>(v);
            isRep[v] = static_cast<uint8_t>(smallest);
            reps += static_cast<uint32_t>(smallest);
        }
        firstClass[k + 1] = reps;
    });
    for (std::size_t k = 0; k < slices; ++k) firstClass[k + 1] += firstClass[k];
    rep.assign(firstClass[slices], Rep{});
    stabilizer.assign(firstClass[slices], 0);
    workers.parallel_for(slices, [&](std::size_t k) {
        uint32_t c = firstClass[k];
        for (std::size_t v = k * SLICE; v < slice_end(k); ++v) {
            if (isRep[v] == 0) continue;
            rep[c] = static_cast<Rep>(v);
            uint16_t stab = 0;
            for (int s = 0; s < N_SYM; ++s) {
                const uint32_t w = conj(static_cast<int>(v), s);
                if (w == static_cast<uint32_t>(v)) stab = static_cast<uint16_t>(stab | (1U << s));
                // conj(w, s^-1) = v.
                if (classOf[w] == NONE)
                    classOf[w] = c * N_SYM + static_cast<uint32_t>(inverse_symmetry(s));
            }
            stabilizer[c] = stab;
            ++c;
        }
    });
}

}  // namespace kelvaro
