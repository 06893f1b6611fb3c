// The Python module `kelvaro`: a thin layer over the library's public
// interface. It converts and checks the arguments (TypeError for a wrong
// type, ValueError for a wrong value), releases the GIL around every call
// that searches or prepares tables, and turns failures into exceptions or
// None. Nothing here searches or reads tables itself.

#include <pwd.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "kelvaro/kelvaro.h"
#include "solver/table_preparation.h"

namespace py = pybind11;

namespace {

// The most threads one call may ask for (as on the command line).
constexpr int64_t MAX_THREADS = 1024;
constexpr int64_t MAX_LIMIT = std::numeric_limits<int32_t>::max();

// solve_many works through its list in chunks, returning to Python between
// them to look for signals (Ctrl-C). A chunk is sized to take about this
// long, and holds at least this many cubes per thread.
constexpr double CHUNK_SECONDS = 1.0;
constexpr std::size_t MIN_CUBES_PER_THREAD = 4;

// Set once a prepare_tables() call of this module has returned: until then
// every solve first prepares the tables from the module's default cache
// directory (never the library's "cache" under the working directory).
std::atomic<bool> tables_prepared{false};

[[noreturn]] void raise(PyObject* type, const std::string& message) {
    PyErr_SetString(type, message.c_str());
    throw py::error_already_set();
}

std::string type_name(py::handle obj) {
    return Py_TYPE(obj.ptr())->tp_name;
}

// The UTF-8 bytes of a str argument; TypeError for any other type.
std::string utf8_arg(py::handle obj, const std::string& name) {
    if (!PyUnicode_Check(obj.ptr()))
        raise(PyExc_TypeError, name + " must be str, not " + type_name(obj));
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(obj.ptr(), &size);
    if (data == nullptr) throw py::error_already_set();  // a lone surrogate: UnicodeEncodeError
    return {data, static_cast<std::size_t>(size)};
}

// A str argument that must be ASCII (facelet strings, sticker symbols);
// ValueError naming the first other character.
std::string ascii_arg(py::handle obj, const std::string& name) {
    if (PyUnicode_Check(obj.ptr()) && !PyUnicode_IS_ASCII(obj.ptr())) {
        const Py_ssize_t length = PyUnicode_GetLength(obj.ptr());
        for (Py_ssize_t i = 0; i < length; ++i) {
            const Py_UCS4 c = PyUnicode_ReadChar(obj.ptr(), i);
            if (c < 0x80) continue;
            const py::str shown = py::repr(
                py::reinterpret_steal<py::str>(PyUnicode_FromOrdinal(static_cast<int>(c))));
            raise(PyExc_ValueError, name + ": character " + shown.cast<std::string>() +
                                        " at position " + std::to_string(i + 1) + " is not ASCII");
        }
    }
    return utf8_arg(obj, name);
}

// A file system path: str (encoded as the file system expects), bytes or
// os.PathLike.
std::string path_arg(py::handle obj, const std::string& name) {
    const py::object path = py::reinterpret_steal<py::object>(PyOS_FSPath(obj.ptr()));
    if (!path) {
        PyErr_Clear();
        raise(PyExc_TypeError, name + " must be str, bytes or os.PathLike, not " + type_name(obj));
    }
    py::object bytes = path;
    if (PyUnicode_Check(path.ptr())) {
        bytes = py::reinterpret_steal<py::object>(PyUnicode_EncodeFSDefault(path.ptr()));
        if (!bytes) throw py::error_already_set();
    }
    std::string text = py::cast<py::bytes>(bytes);
    if (text.find('\0') != std::string::npos)
        raise(PyExc_ValueError, name + " contains a NUL character");
    return text;
}

int32_t limit_arg(int64_t value, const char* name) {
    if (value < 0 || value > MAX_LIMIT)
        raise(PyExc_ValueError, std::string(name) + " must be from 0 to " +
                                    std::to_string(MAX_LIMIT) + ", not " + std::to_string(value));
    return static_cast<int32_t>(value);
}

unsigned threads_arg(int64_t value, const char* name) {
    if (value < 0 || value > MAX_THREADS)
        raise(PyExc_ValueError, std::string(name) + " must be from 0 to " +
                                    std::to_string(MAX_THREADS) + ", not " + std::to_string(value));
    return static_cast<unsigned>(value);
}

// Seconds of a budget: None (no budget) or a finite number from 0.
double budget_arg(py::handle obj) {
    if (obj.is_none()) return 0;
    if (PyBool_Check(obj.ptr()) || !PyNumber_Check(obj.ptr()) || PyUnicode_Check(obj.ptr()))
        raise(PyExc_TypeError, "budget must be a number of seconds or None, not " + type_name(obj));
    const double seconds = PyFloat_AsDouble(obj.ptr());
    if (seconds == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    if (!std::isfinite(seconds) || seconds < 0)
        raise(PyExc_ValueError, "budget must be a finite number of seconds from 0, not " +
                                    py::repr(obj).cast<std::string>());
    return seconds;
}

kelvaro::SolveOptions solve_options(int64_t max_length, int64_t time_limit, bool separator,
                                    py::handle budget) {
    kelvaro::SolveOptions options;
    options.max_length = limit_arg(max_length, "max_length");
    options.time_limit = limit_arg(time_limit, "time_limit");
    options.separator = separator;
    options.budget = budget_arg(budget);
    return options;
}

unsigned usable_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1U, std::thread::hardware_concurrency());
}

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// $KELVARO_CACHE, else $XDG_CACHE_HOME/kelvaro (an absolute XDG_CACHE_HOME
// only, as the XDG rules say), else ~/.cache/kelvaro.
std::string default_cache_dir() {
    if (auto dir = env("KELVARO_CACHE"); !dir.empty()) return dir;
    if (auto xdg = env("XDG_CACHE_HOME"); !xdg.empty() && xdg.front() == '/')
        return (std::filesystem::path(xdg) / "kelvaro").string();
    std::string home = env("HOME");
    if (home.empty()) {
        // No HOME: the password database's home directory.
        long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
            found != nullptr && found->pw_dir != nullptr)
            home = found->pw_dir;
    }
    if (home.empty()) return std::string(kelvaro::DEFAULT_CACHE_DIR);
    return (std::filesystem::path(home) / ".cache" / "kelvaro").string();
}

// The messages of one preparation, written to Python's sys.stderr (notices)
// and sys.stdout (progress) once it is over, so that they go wherever the
// program sends those streams.
struct CollectedMessages {
    std::mutex mutex;
    std::vector<std::pair<kelvaro::MessageKind, std::string>> messages;

    kelvaro::MessageSink sink() {
        return [this](kelvaro::MessageKind kind, std::string_view text) {
            const std::lock_guard lock(mutex);
            messages.emplace_back(kind, std::string(text));
        };
    }

    void write_to_python_streams() {
        const py::module_ sys = py::module_::import("sys");
        for (const auto& [kind, text] : messages) {
            const py::object stream =
                sys.attr(kind == kelvaro::MessageKind::Notice ? "stderr" : "stdout");
            if (stream.is_none()) continue;
            stream.attr("write")(py::str(text));
            stream.attr("flush")();
        }
    }
};

kelvaro::PreparationReport prepare(std::string cache_dir, bool accelerate) {
    CollectedMessages collected;
    kelvaro::PrepareOptions options;
    options.cache_dir = std::move(cache_dir);
    options.accelerate = accelerate;
    options.sink = collected.sink();
    kelvaro::PreparationReport report;
    {
        const py::gil_scoped_release release;
        report = kelvaro::prepare(options);
    }
    tables_prepared.store(true, std::memory_order_release);
    collected.write_to_python_streams();
    return report;
}

kelvaro::PreparationReport prepare_default(bool accelerate) {
    std::string dir = default_cache_dir();
    // The library makes the last level of the directory itself; the levels
    // above it (~/.cache on a fresh account) are made here.
    std::error_code ignored;
    const auto parent = std::filesystem::path(dir).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
    return prepare(std::move(dir), accelerate);
}

void ensure_prepared() {
    if (!tables_prepared.load(std::memory_order_acquire)) (void)prepare_default(false);
}

// A search that gave up: no solution within the limits (None in Python).
// Every other failure is a text that is no cube (ValueError).
bool reached_a_limit(kelvaro::SolveStatus status) {
    return status == kelvaro::SolveStatus::LengthLimit ||
           status == kelvaro::SolveStatus::TimeLimit || status == kelvaro::SolveStatus::DepthLimit;
}

py::object solve(py::handle facelets, int64_t max_length, int64_t time_limit, bool separator,
                 int64_t threads, py::handle budget) {
    const std::string cube = ascii_arg(facelets, "facelets");
    kelvaro::SolveOptions options = solve_options(max_length, time_limit, separator, budget);
    options.threads = threads_arg(threads, "threads");
    ensure_prepared();
    kelvaro::SolveOutcome outcome;
    {
        const py::gil_scoped_release release;
        outcome = kelvaro::solve(cube, options);
    }
    if (outcome.solved()) return py::str(outcome.text);
    if (reached_a_limit(outcome.status)) return py::none();
    raise(PyExc_ValueError, outcome.reason);
}

std::vector<std::string> facelets_list_arg(py::handle list) {
    if (PyUnicode_Check(list.ptr()) || PyBytes_Check(list.ptr()))
        raise(PyExc_TypeError, "facelets_list must be an iterable of str, not " + type_name(list));
    const py::object iterator = py::reinterpret_steal<py::object>(PyObject_GetIter(list.ptr()));
    if (!iterator) {
        PyErr_Clear();
        raise(PyExc_TypeError, "facelets_list must be an iterable of str, not " + type_name(list));
    }
    std::vector<std::string> cubes;
    const Py_ssize_t hint = PyObject_LengthHint(list.ptr(), 0);
    if (hint < 0) throw py::error_already_set();
    cubes.reserve(static_cast<std::size_t>(hint));
    while (PyObject* item = PyIter_Next(iterator.ptr())) {
        const py::object owned = py::reinterpret_steal<py::object>(item);
        cubes.push_back(ascii_arg(owned, "facelets_list[" + std::to_string(cubes.size()) + "]"));
    }
    if (PyErr_Occurred()) throw py::error_already_set();
    return cubes;
}

py::list solve_many(py::handle facelets_list, int64_t threads, int64_t max_length,
                    int64_t time_limit, bool separator, py::handle budget) {
    const std::vector<std::string> cubes = facelets_list_arg(facelets_list);
    const unsigned thread_count = threads_arg(threads, "threads");
    const kelvaro::SolveOptions options = solve_options(max_length, time_limit, separator, budget);
    ensure_prepared();

    const unsigned workers = thread_count == 0 ? usable_processors() : thread_count;
    const std::size_t min_chunk = MIN_CUBES_PER_THREAD * workers;
    const std::span<const std::string> all(cubes);
    py::list answers(static_cast<py::ssize_t>(cubes.size()));
    std::size_t done = 0;
    std::size_t chunk = min_chunk;
    while (done < cubes.size()) {
        const std::size_t count = std::min(chunk, cubes.size() - done);
        std::vector<kelvaro::SolveOutcome> outcomes;
        const auto start = std::chrono::steady_clock::now();
        {
            const py::gil_scoped_release release;
            outcomes = kelvaro::solve_many(all.subspan(done, count), options, thread_count);
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        for (std::size_t k = 0; k < outcomes.size(); ++k) {
            py::object answer = outcomes[k].solved() ? py::object(py::str(outcomes[k].text))
                                                     : py::object(py::none());
            PyList_SET_ITEM(answers.ptr(), static_cast<py::ssize_t>(done + k),
                            answer.release().ptr());
        }
        done += count;
        if (PyErr_CheckSignals() != 0) throw py::error_already_set();
        // The next chunk: about CHUNK_SECONDS at the rate just seen, growing
        // at most fourfold at a time.
        const double rate = static_cast<double>(count) / std::max(took.count(), 1e-3);
        const auto wanted = static_cast<std::size_t>(rate * CHUNK_SECONDS);
        chunk = std::clamp(wanted, min_chunk, std::max(min_chunk, 4 * count));
    }
    return answers;
}

std::string source_name(kelvaro::TableSource source) {
    switch (source) {
        case kelvaro::TableSource::Loaded:
            return "loaded";
        case kelvaro::TableSource::Regenerated:
            return "regenerated";
        case kelvaro::TableSource::Generated:
            break;
    }
    return "generated";
}

py::str text_result(const kelvaro::TextResult& result) {
    if (!result.ok()) raise(PyExc_ValueError, result.error);
    return py::str(*result.text);
}

}  // namespace

PYBIND11_MODULE(kelvaro, m) {
    m.doc() =
        "Solve the 3x3x3 cube puzzle with the two-phase algorithm.\n\n"
        "A cube is a facelet string: 54 face letters U R F D L B, the stickers\n"
        "U1-U9, R1-R9, F1-F9, D1-D9, L1-L9, B1-B9, each face read row by row from\n"
        "the top left as seen in the cross-shaped net (U above F; L, F, R, B from\n"
        "left to right; D below F). Solutions are the same text for the same cube\n"
        "and options on every call.\n\n"
        "The solver's tables are prepared once per process, by prepare_tables() or\n"
        "by the first solve, from a cache directory (default_cache_dir()).\n"
        "Long calls release the GIL, so threads solve in parallel.";

    m.attr("__version__") = py::str(std::string(kelvaro::version()));
    m.attr("SOLVED_CUBE") = py::str(std::string(kelvaro::SOLVED_CUBE));
    m.attr("DEFAULT_MAX_LENGTH") = kelvaro::DEFAULT_MAX_LENGTH;
    m.attr("DEFAULT_TIME_LIMIT") = kelvaro::DEFAULT_TIME_LIMIT;

    py::class_<kelvaro::TableReport>(m, "TableReport",
                                     "How one table was made ready by prepare_tables().")
        .def_readonly("name", &kelvaro::TableReport::name,
                      "The table's name, which is also its cache file's name.")
        .def_readonly("bytes", &kelvaro::TableReport::bytes, "The table's size in bytes.")
        .def_property_readonly(
            "source", [](const kelvaro::TableReport& t) { return source_name(t.source); },
            "'loaded' (read from its cache file), 'generated' (no usable file) or\n"
            "'regenerated' (the file was damaged).")
        .def_readonly("saved", &kelvaro::TableReport::saved,
                      "True when the table was generated and written to the cache.")
        .def_readonly("milliseconds", &kelvaro::TableReport::milliseconds)
        .def("__repr__", [](const kelvaro::TableReport& t) {
            return "<TableReport " + t.name + ": " + std::to_string(t.bytes) + " bytes, " +
                   source_name(t.source) + (t.saved ? ", saved>" : ">");
        });

    py::class_<kelvaro::PreparationReport>(m, "PreparationReport", "What prepare_tables() did.")
        .def_readonly("tables", &kelvaro::PreparationReport::tables,
                      "One TableReport per table in preparation order; empty when the\n"
                      "tables were already prepared.")
        .def_readonly("milliseconds", &kelvaro::PreparationReport::milliseconds)
        .def_property_readonly("all_saved", &kelvaro::PreparationReport::all_saved,
                               "True when every generated table was written to the cache.")
        .def("__repr__", [](const kelvaro::PreparationReport& r) {
            return "<PreparationReport " + std::to_string(r.tables.size()) + " tables>";
        });

    m.def(
        "version", [] { return std::string(kelvaro::version()); },
        "The library's version, 'MAJOR.MINOR.PATCH'.");

    m.def("default_cache_dir", &default_cache_dir,
          "The cache directory that prepare_tables(None) and a solve before any\n"
          "prepare use: $KELVARO_CACHE, else $XDG_CACHE_HOME/kelvaro, else\n"
          "~/.cache/kelvaro.");

    m.def(
        "prepare_tables",
        [](py::handle cache_dir, bool accelerate) {
            if (cache_dir.is_none()) return prepare_default(accelerate);
            return prepare(path_arg(cache_dir, "cache_dir"), accelerate);
        },
        py::arg("cache_dir") = py::none(), py::arg("accelerate").noconvert() = false,
        "Makes the solver's tables ready and reports on each.\n\n"
        "The first call of the process reads each table from its file in\n"
        "cache_dir, or generates it and saves it there (making the directory's\n"
        "last level when missing); later calls return an empty report at once,\n"
        "whatever directory they name. cache_dir=None means default_cache_dir().\n"
        "accelerate=True also prepares the acceleration tables (extra files in\n"
        "the same directory), with which every later solve gives the same\n"
        "answers faster. Cache messages go to sys.stderr, the progress lines of\n"
        "the longest table's generation to sys.stdout.");

    m.def("solve", &solve, py::arg("facelets"), py::arg("max_length") = kelvaro::DEFAULT_MAX_LENGTH,
          py::arg("time_limit") = kelvaro::DEFAULT_TIME_LIMIT,
          py::arg("separator").noconvert() = true, py::arg("threads") = 1,
          py::arg("budget") = py::none(),
          "Solves one cube and returns the solution text, e.g. 'L2 . D '.\n\n"
          "The text is the phase-one moves, '. ' (when separator is true) and the\n"
          "phase-two moves, each move followed by a space. Returns None when a\n"
          "limit is reached first: no solution of at most max_length moves, or\n"
          "more than time_limit seconds spent. Raises ValueError, with the reason\n"
          "as its message, when facelets describes no possible cube.\n\n"
          "threads: threads that search this one cube together (0: one per usable\n"
          "processor); the text is the same for every count.\n"
          "budget: seconds to spend looking for shorter solutions after the\n"
          "first; the result is then exactly what max_length=len gives.\n"
          "Prepares the tables from default_cache_dir() when nothing prepared\n"
          "them yet.");

    m.def("solve_many", &solve_many, py::arg("facelets_list"), py::arg("threads") = 0,
          py::arg("max_length") = kelvaro::DEFAULT_MAX_LENGTH,
          py::arg("time_limit") = kelvaro::DEFAULT_TIME_LIMIT,
          py::arg("separator").noconvert() = true, py::arg("budget") = py::none(),
          "Solves each cube of an iterable of facelet strings on `threads` threads\n"
          "(0: one per usable processor) and returns the answers in input order.\n\n"
          "Each answer is exactly what solve() gives for that cube with the same\n"
          "options, except that an entry is None wherever the cube has no\n"
          "solution: no possible cube (see rejection_reason()) or a limit reached.\n"
          "The GIL is released while the cubes are solved; the work goes in chunks\n"
          "of about a second, between which Ctrl-C (KeyboardInterrupt) and\n"
          "other signals are handled.");

    m.def(
        "rejection_reason",
        [](py::handle facelets) {
            const std::string cube = ascii_arg(facelets, "facelets");
            // A text longer than a cube is rejected by solve() alone, before
            // any search: its words are taken from there.
            if (cube.size() > kelvaro::SOLVED_CUBE.size()) {
                ensure_prepared();
                return std::optional<std::string>(kelvaro::solve(cube).reason);
            }
            return kelvaro::rejection_reason(cube);
        },
        py::arg("facelets"),
        "Why facelets describes no possible cube, in words (the message of the\n"
        "ValueError that solve() raises), or None when it describes one.");

    m.def(
        "scramble",
        [](py::handle moves, py::handle start) {
            const std::string sequence = utf8_arg(moves, "moves");
            const std::string from = ascii_arg(start, "start");
            return text_result(kelvaro::scramble(sequence, from));
        },
        py::arg("moves"), py::arg("start") = std::string(kelvaro::SOLVED_CUBE),
        "The facelet string of `start` (default: the solved cube) after `moves`.\n\n"
        "Moves are face turns: U R F D L B, alone (a clockwise quarter turn), with\n"
        "2 (a half turn) or with ' (anticlockwise), apart or together ('RUR'U''); a\n"
        "lone '.' is skipped, so a solution text reads back. Raises ValueError for\n"
        "an unknown move or a start that is no possible cube.");

    m.def(
        "invert_moves",
        [](py::handle moves) {
            return text_result(kelvaro::invert_moves(utf8_arg(moves, "moves")));
        },
        py::arg("moves"),
        "The inverse of a move sequence, in the same notation, separated by\n"
        "spaces. Raises ValueError for an unknown move.");

    m.def(
        "pattern",
        [](py::handle start, py::handle goal) {
            const std::string from = ascii_arg(start, "start");
            const std::string to = ascii_arg(goal, "goal");
            return text_result(kelvaro::pattern(from, to));
        },
        py::arg("start"), py::arg("goal"),
        "The facelet string whose solution turns `start` into `goal`. Raises\n"
        "ValueError ('START: reason' or 'GOAL: reason') when either is no\n"
        "possible cube.");

    m.def(
        "facelets_from_colors",
        [](py::handle stickers) {
            return text_result(kelvaro::facelets_from_colors(ascii_arg(stickers, "stickers")));
        },
        py::arg("stickers"),
        "A facelet string from 54 stickers in any six distinct ASCII symbols:\n"
        "each sticker becomes the face whose centre shows its symbol. Raises\n"
        "ValueError when that gives no facelet string.");

    m.def(
        "random_cubes",
        [](int64_t count, py::handle seed) {
            if (count < 0)
                raise(PyExc_ValueError, "count must be from 0, not " + std::to_string(count));
            if (!PyLong_Check(seed.ptr()) || PyBool_Check(seed.ptr()))
                raise(PyExc_TypeError, "seed must be int, not " + type_name(seed));
            const unsigned long long value = PyLong_AsUnsignedLongLong(seed.ptr());
            if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
                PyErr_Clear();
                raise(PyExc_ValueError, "seed must be from 0 to 2**64 - 1");
            }
            std::vector<std::string> cubes;
            {
                const py::gil_scoped_release release;
                cubes = kelvaro::random_cubes(static_cast<std::size_t>(count), value);
            }
            return cubes;
        },
        py::arg("count"), py::arg("seed") = 1,
        "`count` uniformly random cubes reachable by face turns, as facelet\n"
        "strings; the same for a seed on every platform (those of\n"
        "`kelvaro-cli random COUNT --seed SEED`).");
}
