#include "accel_tables.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "accel_digests.h"
#include "search_tables.h"
#include "table_cache.h"
#include "table_preparation.h"
#include "table_workers.h"

namespace kelvaro {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t HUGE_PAGE = std::size_t{1} << 21;


// ---- Breadth-first fill ----

// A table of `Bits`-bit entries whose all-ones value marks an entry not yet
// reached. Entries are read and written atomically byte by byte, so slices
// of a pass may run side by side: an entry is only ever changed from
// all-ones to the depth of the pass.
template <int Bits>
class Packed {
  public:
    static constexpr unsigned PER_BYTE = 8 / Bits;
    static constexpr unsigned UNSET = (1U << Bits) - 1;

    explicit Packed(uint8_t* data) : data_(data) {}

    [[nodiscard]] unsigned get(std::size_t i) const {
        const uint8_t byte =
            std::atomic_ref<uint8_t>(data_[i / PER_BYTE]).load(std::memory_order_relaxed);
        return (byte >> shift(i)) & UNSET;
    }
    // Sets an entry that holds UNSET (or already holds v); true when this
    // call changed it.
    bool set(std::size_t i, unsigned v) {
        const auto clear = static_cast<uint8_t>((UNSET ^ v) << shift(i));
        const uint8_t old = std::atomic_ref<uint8_t>(data_[i / PER_BYTE])
                                .fetch_and(static_cast<uint8_t>(~clear), std::memory_order_relaxed);
        return ((old >> shift(i)) & UNSET) == UNSET;
    }

  private:
    static unsigned shift(std::size_t i) { return static_cast<unsigned>(i % PER_BYTE) * Bits; }
    uint8_t* data_;
};

// Shown while the tables are generated.
class Progress {
  public:
    Progress(bool show, std::size_t total) : show_(show), total_(total) {}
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

// Fills `table` with the distances from entry 0 (and the entries equivalent
// to it) up to `maxDepth`; in a 2-bit table each entry holds its distance
// mod 3. Pass d reaches depth d + 1 forwards (each entry at depth d sets its
// unreached neighbours) while many entries are left, backwards (each
// unreached entry with a neighbour at depth d is set) once fewer are left
// than were just reached. In the backwards pass a neighbour holding d mod 3
// is at depth d exactly: an unreached entry is at least d + 1 away, so its
// neighbours are at least d away, and those reached are at most d away.
// Neither the order of the slices nor the direction changes the result.
//
// Space: entries(); neighbors(i, f), calling f(j) for the entry after each
// move until f returns true; equivalents(j, f), calling f(k) for the other
// entries of the same position (a representative fixed by a symmetry).
template <int Bits, typename Space>
void fill(uint8_t* data, std::size_t bytes, const Space& space, unsigned maxDepth,
          TableWorkers& workers, Progress& progress) {
    Packed<Bits> table(data);
    std::fill(data, data + bytes, uint8_t{0xFF});
    const auto code = [](unsigned d) { return Bits == 2 ? d % 3 : d; };
    const std::size_t entries = space.entries();
    std::size_t reached = 0;
    const auto mark = [&](std::size_t i, unsigned v) {
        std::size_t n = table.set(i, v) ? 1 : 0;
        space.equivalents(i, [&](std::size_t k) {
            if (table.get(k) == Packed<Bits>::UNSET && table.set(k, v)) ++n;
        });
        return n;
    };
    std::size_t frontier = mark(0, 0);
    reached = frontier;
    progress.add(frontier);
    constexpr std::size_t SLICE = std::size_t{1} << 16;  // a multiple of every PER_BYTE
    const std::size_t slices = (entries + SLICE - 1) / SLICE;
    for (unsigned d = 0; d < maxDepth && frontier > 0; ++d) {
        const bool backwards = entries - reached < frontier;
        const unsigned here = code(d);
        const unsigned next = code(d + 1);
        std::atomic<std::size_t> found{0};
        workers.parallel_for(slices, [&](std::size_t s) {
            const std::size_t end = std::min(entries, (s + 1) * SLICE);
            std::size_t n = 0;
            for (std::size_t i = s * SLICE; i < end; ++i) {
                const unsigned v = table.get(i);
                if (backwards) {
                    if (v != Packed<Bits>::UNSET) continue;
                    space.neighbors(i, [&](std::size_t j) {
                        if (table.get(j) != here) return false;
                        n += mark(i, next);
                        return true;
                    });
                } else {
                    if (v != here) continue;
                    space.neighbors(i, [&](std::size_t j) {
                        if (table.get(j) == Packed<Bits>::UNSET) n += mark(j, next);
                        return false;
                    });
                }
            }
            found.fetch_add(n, std::memory_order_relaxed);
        });
        frontier = found.load();
        reached += frontier;
        progress.add(frontier);
    }
}

void for_each_bit(uint16_t mask, const auto& f) {
    for (unsigned rest = mask & ~1U; rest != 0; rest &= rest - 1)
        f(__builtin_ctz(rest));
}

struct TwistFlipSpace {
    const SearchTables& t;
    [[nodiscard]] std::size_t entries() const { return N_TWIST_FLIP; }
    template <typename F>
    void neighbors(std::size_t i, F&& f) const {
        const std::size_t twist = i / N_FLIP;
        const std::size_t flip = i % N_FLIP;
        for (std::size_t m = 0; m < N_MOVE; ++m)
            if (f(std::size_t{t.twistMove[twist * N_MOVE + m]} * N_FLIP +
                  t.flipMove[flip * N_MOVE + m]))
                return;
    }
    template <typename F>
    void equivalents(std::size_t, F&&) const {}
};

struct Phase1Space {
    const SearchTables& t;
    const SymmetryTables& sym;
    std::vector<ClassSym> classMove;  // [class * 18 + m]: where the representative goes

    Phase1Space(const SearchTables& tables, const SymmetryTables& s) : t(tables), sym(s) {
        classMove.resize(std::size_t{N_FLIPSLICE_CLASS} * N_MOVE);
        for (std::size_t c = 0; c < N_FLIPSLICE_CLASS; ++c) {
            const uint32_t rep = sym.flipSliceRep[c];
            const uint32_t slice = rep / N_FLIP;
            const uint32_t flip = rep % N_FLIP;
            for (std::size_t m = 0; m < N_MOVE; ++m)
                classMove[c * N_MOVE + m] =
                    sym.flipSliceClass[uint32_t{t.sliceMove[slice * N_MOVE + m]} * N_FLIP +
                                       t.flipMove[flip * N_MOVE + m]];
        }
    }
    [[nodiscard]] std::size_t entries() const { return N_PHASE1_EXACT; }
    template <typename F>
    void neighbors(std::size_t i, F&& f) const {
        const std::size_t c = i / N_TWIST;
        const std::size_t twist = i % N_TWIST;
        for (std::size_t m = 0; m < N_MOVE; ++m) {
            const ClassSym n = classMove[c * N_MOVE + m];
            const std::size_t tw = t.twistMove[twist * N_MOVE + m];
            if (f(std::size_t{class_of(n)} * N_TWIST +
                  sym.twistConj[tw * N_SYM + static_cast<std::size_t>(sym_of(n))]))
                return;
        }
    }
    template <typename F>
    void equivalents(std::size_t i, F&& f) const {
        const std::size_t c = i / N_TWIST;
        const std::size_t twist = i % N_TWIST;
        for_each_bit(sym.flipSliceStabilizer[c], [&](int u) {
            f(c * N_TWIST + sym.twistConj[twist * N_SYM + static_cast<std::size_t>(u)]);
        });
    }
};

struct Phase2Space {
    const SymmetryTables& sym;
    std::vector<ClassSym> classMove;  // [class * 10 + k]
    std::vector<uint16_t> edgeMove;   // [edge8 * 10 + k]

    Phase2Space(const SolverTables& t, const SymmetryTables& s) : sym(s) {
        classMove.resize(std::size_t{N_CORNER8_CLASS} * N_PHASE2_MOVE);
        edgeMove.resize(std::size_t{N_EDGE8} * N_PHASE2_MOVE);
        std::array<uint8_t, N_PHASE2_MOVE> parityFlip{};
        for (std::size_t k = 0; k < N_PHASE2_MOVE; ++k) {
            const int m = PHASE2_MOVES[k];
            cubiecube_t cube = get_cubiecube();
            for (int p = 0; p <= m % N_POWER; ++p)
                multiply(cube, moveCube[static_cast<std::size_t>(m / N_POWER)]);
            parityFlip[k] = static_cast<uint8_t>(edge8_of_cube(cube) & 1U);
        }
        for (std::size_t c = 0; c < N_CORNER8_CLASS; ++c) {
            const std::size_t rep = sym.corner8Rep[c];
            for (std::size_t k = 0; k < N_PHASE2_MOVE; ++k) {
                const std::size_t m = PHASE2_MOVES[k];
                const auto corner = corner8_of(t.URFtoDLF_Move[rep / 2 * N_MOVE + m],
                                               parityMove[rep % 2 * N_MOVE + m]);
                classMove[c * N_PHASE2_MOVE + k] = sym.corner8Class[corner];
            }
        }
        for (std::size_t e = 0; e < N_EDGE8; ++e)
            for (std::size_t k = 0; k < N_PHASE2_MOVE; ++k)
                edgeMove[e * N_PHASE2_MOVE + k] = static_cast<uint16_t>(
                    2 * t.URtoDF_Move[e / 2 * N_MOVE + PHASE2_MOVES[k]] + ((e & 1U) ^ parityFlip[k]));
    }
    [[nodiscard]] std::size_t entries() const { return N_PHASE2_PAIR; }
    template <typename F>
    void neighbors(std::size_t i, F&& f) const {
        const std::size_t c = i / N_EDGE8;
        const std::size_t e = i % N_EDGE8;
        for (std::size_t k = 0; k < N_PHASE2_MOVE; ++k) {
            const ClassSym n = classMove[c * N_PHASE2_MOVE + k];
            const std::size_t e2 = edgeMove[e * N_PHASE2_MOVE + k];
            if (f(std::size_t{class_of(n)} * N_EDGE8 +
                  sym.edge8Conj[e2 * N_SYM + static_cast<std::size_t>(sym_of(n))]))
                return;
        }
    }
    template <typename F>
    void equivalents(std::size_t i, F&& f) const {
        const std::size_t c = i / N_EDGE8;
        const std::size_t e = i % N_EDGE8;
        for_each_bit(sym.corner8Stabilizer[c], [&](int u) {
            f(c * N_EDGE8 + sym.edge8Conj[e * N_SYM + static_cast<std::size_t>(u)]);
        });
    }
};

// ---- The three tables and their files ----

enum class AccelTable : uint8_t { TwistFlip, Phase1, Phase2 };
inline constexpr int N_ACCEL_TABLES = 3;

struct AccelEntry {
    std::string_view name;
    std::size_t bytes;
    uint64_t digest;
};

constexpr std::array<AccelEntry, N_ACCEL_TABLES> ACCEL_ENTRIES{{
    {"TwistFlip_Prun", TWIST_FLIP_BYTES, digest::TwistFlip_Prun},
    {"FlipSliceSym_Twist_Prun", PHASE1_EXACT_BYTES, digest::FlipSliceSym_Twist_Prun},
    {"CornerSym_UDEdge_Prun", PHASE2_PAIR_BYTES, digest::CornerSym_UDEdge_Prun},
}};

void generate_one(AccelTable which, const SolverTables& t, const SymmetryTables& sym,
                  uint8_t* out, TableWorkers& workers, Progress& progress) {
    const SearchTables& st = search_tables();
    switch (which) {
        case AccelTable::TwistFlip:
            fill<4>(out, TWIST_FLIP_BYTES, TwistFlipSpace{st}, 14, workers, progress);
            return;
        case AccelTable::Phase1:
            fill<2>(out, PHASE1_EXACT_BYTES, Phase1Space(st, sym), 64, workers, progress);
            return;
        case AccelTable::Phase2:
            fill<4>(out, PHASE2_PAIR_BYTES, Phase2Space(t, sym), PHASE2_PAIR_CAP - 1, workers,
                    progress);
            return;
    }
}

constexpr std::array<std::size_t, N_ACCEL_TABLES> ENTRIES{N_TWIST_FLIP, N_PHASE1_EXACT,
                                                          N_PHASE2_PAIR};

// A mapping: a file mapped read-only, or memory of the process's own for a
// table that is generated or read (allocated only then, so that a process
// without acceleration, or with mapped files, never holds it).
struct Mapping {
    void* address = MAP_FAILED;
    std::size_t length = 0;
    Mapping() = default;
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping() { release(); }
    void release() {
        if (address != MAP_FAILED) ::munmap(address, length);
        address = MAP_FAILED;
    }
    // Memory for `bytes`; nullptr when there is none.
    uint8_t* allocate(std::size_t bytes) {
        release();
        address = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (address == MAP_FAILED) return nullptr;
        length = bytes;
        (void)::madvise(address, bytes, MADV_HUGEPAGE);
        return static_cast<uint8_t*>(address);
    }
};

struct Loaded {
    CacheLookup lookup = CacheLookup::Missing;
    const uint8_t* data = nullptr;  // the table, mapped or in its storage
};

// The lookup of the twelve tables' cache, but mapping the file where the
// system allows it (several processes then share one copy) and reading it
// into `storage` otherwise. A longer file is used only as far as the table
// goes, as with the twelve.
Loaded load(const AccelEntry& entry, std::string_view tableDir, Mapping& mapping) {
    const std::size_t bytes = entry.bytes;
    const std::optional<std::string> path = join_path(tableDir, entry.name);
    if (!path) return {CacheLookup::PathTooLong};
    if (::access(path->c_str(), R_OK) != 0) return {CacheLookup::Missing};
    // Only a regular file can hold a table; anything else is not opened in a
    // way that could block or act on it.
    struct stat before {};
    if (::stat(path->c_str(), &before) != 0 || !S_ISREG(before.st_mode))
        return {CacheLookup::Damaged};
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return {CacheLookup::Damaged};
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!regular || static_cast<std::size_t>(st.st_size) < bytes) {
        ::close(fd);
        return {CacheLookup::Damaged};
    }
    void* address = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    const uint8_t* data = nullptr;
    if (address != MAP_FAILED) {
        mapping.address = address;
        mapping.length = bytes;
        data = static_cast<const uint8_t*>(address);
    } else {
        uint8_t* storage = mapping.allocate(bytes);
        if (storage == nullptr ||
            !read_from_file(std::as_writable_bytes(std::span(storage, bytes)), *path)) {
            mapping.release();
            return {CacheLookup::Damaged};
        }
        data = storage;
    }
    if (table_digest(std::as_bytes(std::span(data, bytes))) != entry.digest) {
        mapping.release();
        return {CacheLookup::Damaged};
    }
    return {CacheLookup::Loaded, data};
}

double milliseconds_between(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// The process's acceleration: its tables, mappings and symmetry tables.
struct Acceleration {
    SymmetryTables sym;
    std::array<Mapping, N_ACCEL_TABLES> mappings;
    AccelTables tables;
};

Acceleration& acceleration_storage() {
    static Acceleration a;
    return a;
}

std::atomic<const AccelTables*> g_ready{nullptr};

PreparationReport prepare_now(std::string_view tableDir, const MessageSink& given) {
    const Clock::time_point start = Clock::now();
    const MessageSink sink = given ? given : MessageSink(standard_streams_sink);
    PrepareOptions twelve;
    twelve.cache_dir = std::string(tableDir);
    twelve.sink = sink;
    (void)kelvaro::prepare(twelve);
    const SolverTables& solver = prepare_tables(tableDir);
    Acceleration& acc = acceleration_storage();
    TableWorkers workers;
    build_symmetry_tables(acc.sym, workers);

    PreparationReport report;
    const auto& entries = ACCEL_ENTRIES;
    std::array<const uint8_t*, N_ACCEL_TABLES> data{};
    std::array<CacheLookup, N_ACCEL_TABLES> lookups{};
    std::size_t missingEntries = 0;
    for (std::size_t k = 0; k < N_ACCEL_TABLES; ++k) {
        const Clock::time_point t0 = Clock::now();
        const Loaded loaded = load(entries[k], tableDir, acc.mappings[k]);
        lookups[k] = loaded.lookup;
        data[k] = loaded.data;
        TableReport table;
        table.name = std::string(entries[k].name);
        table.bytes = entries[k].bytes;
        table.source = loaded.lookup == CacheLookup::Loaded    ? TableSource::Loaded
                       : loaded.lookup == CacheLookup::Damaged ? TableSource::Regenerated
                                                               : TableSource::Generated;
        table.milliseconds = milliseconds_between(t0, Clock::now());
        report.tables.push_back(std::move(table));
        if (loaded.lookup != CacheLookup::Loaded) missingEntries += ENTRIES[k];
    }
    Progress progress(::isatty(STDERR_FILENO) != 0 && missingEntries > 0, missingEntries);
    for (std::size_t k = 0; k < N_ACCEL_TABLES; ++k) {
        if (lookups[k] == CacheLookup::Loaded) continue;
        report_lookup(lookups[k], entries[k].name, tableDir, sink);
        const Clock::time_point t0 = Clock::now();
        uint8_t* storage = acc.mappings[k].allocate(entries[k].bytes);
        if (storage == nullptr) return report;  // no memory: the search goes on without
        generate_one(static_cast<AccelTable>(k), solver, acc.sym, storage, workers, progress);
        data[k] = storage;
        progress.finish();  // before any message of the save
        report.tables[k].saved =
            dump_to_file(std::as_bytes(std::span(storage, entries[k].bytes)), entries[k].name,
                         tableDir, sink);
        report.tables[k].milliseconds += milliseconds_between(t0, Clock::now());
    }
    acc.tables = {data[0], data[1], data[2], &acc.sym};
    g_ready.store(&acc.tables, std::memory_order_release);
    report.milliseconds = milliseconds_between(start, Clock::now());
    return report;
}

}  // namespace

int phase1_distance(const AccelTables& a, const SearchTables& s, int flip, int twist, int slice) {
    int distance = 0;
    while (flip != 0 || twist != 0 || slice != 0) {
        const int here = a.phase1_entry(flip, twist, slice);
        const int below = (here + 2) % 3;
        for (std::size_t m = 0; m < N_MOVE; ++m) {
            const int f = s.flipMove[static_cast<std::size_t>(flip) * N_MOVE + m];
            const int w = s.twistMove[static_cast<std::size_t>(twist) * N_MOVE + m];
            const int sl = s.sliceMove[static_cast<std::size_t>(slice) * N_MOVE + m];
            if (a.phase1_entry(f, w, sl) == below) {
                flip = f;
                twist = w;
                slice = sl;
                break;
            }
        }
        ++distance;
    }
    return distance;
}

PreparationReport prepare_acceleration(std::string_view tableDir, const MessageSink& sink) {
    static std::once_flag once;
    PreparationReport report;
    std::call_once(once, [&] { report = prepare_now(tableDir, sink); });
    return report;
}

const AccelTables* acceleration() {
    return g_ready.load(std::memory_order_acquire);
}

void generate_acceleration_tables(const SolverTables& t, const SymmetryTables& sym,
                                  uint8_t* twistFlip, uint8_t* phase1, uint8_t* phase2) {
    TableWorkers workers;
    Progress progress(false, 1);
    generate_one(AccelTable::TwistFlip, t, sym, twistFlip, workers, progress);
    generate_one(AccelTable::Phase1, t, sym, phase1, workers, progress);
    generate_one(AccelTable::Phase2, t, sym, phase2, workers, progress);
}

}  // namespace kelvaro
