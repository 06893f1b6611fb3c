// The Python module `kelvaro`: a thin layer over the library's public
// interface. It converts and checks the arguments (TypeError for a wrong
// type, ValueError for a wrong value), releases the GIL around every call
// that searches or prepares tables, and turns failures into exceptions or
// None. Nothing here searches or reads tables itself; only kelvaro/kelvaro.h
// is used, as by any client of the library.

#include <pwd.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelvaro/kelvaro.h"

namespace py = pybind11;

namespace {

constexpr int64_t MAX_LIMIT = std::numeric_limits<int32_t>::max();

// How often a batch on the main thread looks for signals (Ctrl-C) while it
// waits for its next answer.
constexpr std::chrono::milliseconds SIGNAL_CHECK_INTERVAL{100};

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

// A facelet string: ascii_arg() without the white space around it (a line
// read from a file with its newline, say), as the command line reads one.
std::string facelets_arg(py::handle obj, const std::string& name) {
    std::string text = ascii_arg(obj, name);
    constexpr std::string_view space = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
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
    if (value < 0 || value > kelvaro::MAX_THREADS)
        raise(PyExc_ValueError, std::string(name) + " must be from 0 to " +
                                    std::to_string(kelvaro::MAX_THREADS) + ", not " +
                                    std::to_string(value));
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

// The cache directory of a solver opened with cache_dir=None: the default,
// with the levels above its last one made here (~/.cache on a fresh
// account); the library makes the last level itself.
std::string default_dir_made() {
    std::string dir = default_cache_dir();
    std::error_code ignored;
    const auto parent = std::filesystem::path(dir).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
    return dir;
}

// The cache directory of a `cache_dir` argument: a path that is not empty
// (an empty one would be the root directory's files), or None for the
// default, its parent made.
std::string cache_dir_arg(py::handle obj) {
    if (obj.is_none()) return default_dir_made();
    std::string dir = path_arg(obj, "cache_dir");
    if (dir.empty()) raise(PyExc_ValueError, "cache_dir must not be empty (None: the default)");
    return dir;
}

// The messages of a solver, kept as its sink receives them (on any thread,
// without the GIL) until the thread that called the solver hands them to
// the logger "kelvaro": notices at INFO, warnings at WARNING, each with its
// path and reason where the message has them. Progress is dropped.
class Messages {
  public:
    static kelvaro::MessageSink sink(const std::shared_ptr<Messages>& messages) {
        return [messages](const kelvaro::Message& message) {
            if (message.kind == kelvaro::MessageKind::Progress) return;
            std::string_view text = message.detail.empty() ? message.text : message.detail;
            if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
            const std::lock_guard lock(messages->mutex_);
            // A detailed message repeated (a directory that fails every
            // table's save alike) is logged once.
            if (!message.detail.empty() && !messages->said_.emplace(message.detail).second) return;
            messages->pending_.emplace_back(message.kind == kelvaro::MessageKind::Warning,
                                            std::string(text));
        };
    }

    // Logs the messages kept so far; the GIL is held.
    void log() {
        std::vector<std::pair<bool, std::string>> pending;
        {
            const std::lock_guard lock(mutex_);
            pending.swap(pending_);
        }
        if (pending.empty()) return;
        const py::object logger = py::module_::import("logging").attr("getLogger")("kelvaro");
        for (const auto& [warning, text] : pending)
            logger.attr(warning ? "warning" : "info")("%s", text);
    }

  private:
    std::mutex mutex_;
    std::vector<std::pair<bool, std::string>> pending_;  // (a warning, its text)
    std::set<std::string, std::less<>> said_;            // the detailed messages kept so far
};

// A search that gave up, or was cancelled: None in Python. Every other
// failure is a text that is no cube (ValueError).
bool gave_up(kelvaro::SolveStatus status) {
    return status == kelvaro::SolveStatus::LengthLimit ||
           status == kelvaro::SolveStatus::TimeLimit ||
           status == kelvaro::SolveStatus::DepthLimit || status == kelvaro::SolveStatus::Cancelled;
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
        cubes.push_back(facelets_arg(owned, "facelets_list[" + std::to_string(cubes.size()) + "]"));
    }
    if (PyErr_Occurred()) throw py::error_already_set();
    return cubes;
}

// kelvaro.CancelToken: the library's token.
struct CancelToken {
    kelvaro::CancelToken token;
};

// The token of a `cancel` argument: None or a CancelToken.
std::optional<kelvaro::CancelToken> cancel_arg(py::handle obj) {
    if (obj.is_none()) return std::nullopt;
    if (!py::isinstance<CancelToken>(obj))
        raise(PyExc_TypeError, "cancel must be a CancelToken or None, not " + type_name(obj));
    return obj.cast<const CancelToken&>().token;
}

// kelvaro.Solver: a library solver that Python threads may share. Closing
// waits for the calls under way and joins the solver's threads; every later
// call raises ValueError.
class Solver {
  public:
    // Opens the solver with the GIL released, then logs what opening said.
    Solver(std::string cache_dir, bool accelerate, unsigned threads)
        : messages_(std::make_shared<Messages>()) {
        kelvaro::SolverOptions options;
        options.cache_dir = std::move(cache_dir);
        options.accelerate = accelerate;
        options.threads = threads;
        options.sink = Messages::sink(messages_);
        {
            const py::gil_scoped_release release;
            solver_.emplace(std::move(options));
        }
        report_ = solver_->report();
        cache_dir_ = solver_->cache_dir();
        accelerated_ = solver_->accelerated();
        threads_ = solver_->threads();
        messages_->log();
    }

    [[nodiscard]] const kelvaro::PreparationReport& report() const { return report_; }
    [[nodiscard]] const std::string& cache_dir() const { return cache_dir_; }
    [[nodiscard]] bool accelerated() const { return accelerated_; }
    [[nodiscard]] unsigned threads() const { return threads_; }
    [[nodiscard]] bool closed() const {
        const std::lock_guard lock(mutex_);
        return closed_;
    }

    py::object solve(py::handle facelets, int64_t max_length, int64_t time_limit, bool separator,
                     int64_t threads, py::handle budget, py::handle cancel) {
        const std::string cube = facelets_arg(facelets, "facelets");
        kelvaro::SolveOptions options = solve_options(max_length, time_limit, separator, budget);
        options.threads = threads_arg(threads, "threads");
        options.cancel = cancel_arg(cancel);
        const Use use(*this);
        kelvaro::SolveOutcome outcome;
        {
            const py::gil_scoped_release release;
            outcome = solver_->solve(cube, options);
        }
        messages_->log();
        if (outcome.solved()) return py::str(outcome.text);
        if (gave_up(outcome.status)) return py::none();
        raise(PyExc_ValueError, outcome.reason);
    }

    // The cubes go through the library's streaming batch, which hands the
    // answers over on this thread: between them, and while it waits for the
    // next, signals are looked for, so that Ctrl-C cancels the batch and
    // raises KeyboardInterrupt within a tenth of a second or so.
    py::list solve_many(py::handle facelets_list, int64_t threads, int64_t max_length,
                        int64_t time_limit, bool separator, py::handle budget, py::handle cancel) {
        const std::vector<std::string> cubes = facelets_list_arg(facelets_list);
        kelvaro::BatchOptions batch;
        batch.threads = threads_arg(threads, "threads");
        kelvaro::SolveOptions options = solve_options(max_length, time_limit, separator, budget);
        const std::optional<kelvaro::CancelToken> asked = cancel_arg(cancel);
        kelvaro::CancelToken stop = asked ? asked->child() : kelvaro::CancelToken();
        options.cancel = stop;
        const Use use(*this);

        std::vector<std::optional<std::string>> answers(cubes.size());
        bool interrupted = false;
        auto last_check = std::chrono::steady_clock::now();
        // Called on this thread, between answers and while it waits for one.
        const auto look_for_signals = [&] {
            const auto now = std::chrono::steady_clock::now();
            if (interrupted || now - last_check < SIGNAL_CHECK_INTERVAL) return;
            last_check = now;
            const py::gil_scoped_acquire acquire;
            // A handler that raises (KeyboardInterrupt) leaves its exception
            // set for the end of the call.
            if (PyErr_CheckSignals() != 0) {
                interrupted = true;
                stop.cancel();
            }
        };
        batch.on_wait = look_for_signals;
        {
            const py::gil_scoped_release release;
            (void)solver_->solve_stream(
                cubes.begin(), cubes.end(),
                [&](std::size_t index, kelvaro::SolveOutcome&& outcome) {
                    if (outcome.solved()) answers[index] = std::move(outcome.text);
                    look_for_signals();
                    return !interrupted;
                },
                options, batch);
        }
        messages_->log();
        if (interrupted) throw py::error_already_set();
        py::list list(static_cast<py::ssize_t>(answers.size()));
        for (std::size_t i = 0; i < answers.size(); ++i) {
            py::object answer = answers[i] ? py::object(py::str(*answers[i])) : py::none();
            PyList_SET_ITEM(list.ptr(), static_cast<py::ssize_t>(i), answer.release().ptr());
        }
        return list;
    }

    std::optional<std::string> rejection_reason(py::handle facelets) {
        const std::string cube = facelets_arg(facelets, "facelets");
        const Use use(*this);
        return solver_->rejection_reason(cube);
    }

    void close() {
        {
            const std::lock_guard lock(mutex_);
            if (closed_) return;
            closed_ = true;
        }
        const py::gil_scoped_release release;
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return calls_ == 0; });
        solver_.reset();
    }

  private:
    // A call under way, which keeps the solver open; ValueError once the
    // solver is closed. Made with the GIL held.
    class Use {
      public:
        explicit Use(Solver& solver) : solver_(solver) {
            const std::lock_guard lock(solver_.mutex_);
            if (solver_.closed_) raise(PyExc_ValueError, "the solver is closed");
            ++solver_.calls_;
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        ~Use() {
            {
                const std::lock_guard lock(solver_.mutex_);
                --solver_.calls_;
            }
            solver_.idle_.notify_all();
        }

      private:
        Solver& solver_;
    };

    std::shared_ptr<Messages> messages_;
    std::optional<kelvaro::Solver> solver_;  // empty once closed
    kelvaro::PreparationReport report_;
    std::string cache_dir_;
    bool accelerated_ = false;
    unsigned threads_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    unsigned calls_ = 0;
    bool closed_ = false;
};

// The module functions' solver, kept as the module attribute below; opened
// on first use on default_cache_dir(), or by prepare_tables().
constexpr const char* DEFAULT_SOLVER = "_default_solver";
// Held (without the GIL) while the default solver is opened or replaced.
std::mutex default_solver_mutex;

// The default solver, opened on `cache_dir` (default_cache_dir() when none)
// unless it is open on that directory with at least that acceleration;
// `opened` tells whether it was opened now.
py::object default_solver(const std::optional<std::string>& cache_dir, bool accelerate,
                          bool& opened) {
    const py::module_ module = py::module_::import("kelvaro");
    const auto fits = [&](const py::object& current) {
        if (current.is_none()) return false;
        const auto& solver = current.cast<const Solver&>();
        return (!cache_dir || solver.cache_dir() == *cache_dir) &&
               (solver.accelerated() || !accelerate);
    };
    opened = false;
    if (py::object current = module.attr(DEFAULT_SOLVER); fits(current)) return current;
    std::unique_lock lock(default_solver_mutex, std::defer_lock);
    {
        const py::gil_scoped_release release;
        lock.lock();
    }
    if (py::object current = module.attr(DEFAULT_SOLVER); fits(current)) return current;
    py::object solver = py::cast(
        std::make_unique<Solver>(cache_dir ? *cache_dir : default_dir_made(), accelerate, 0));
    module.attr(DEFAULT_SOLVER) = solver;
    opened = true;
    return solver;
}

Solver& default_solver(py::object& holder) {
    bool opened = false;
    holder = default_solver(std::nullopt, false, opened);
    return holder.cast<Solver&>();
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

constexpr const char* SOLVE_DOC =
    "Solves one cube and returns the solution text, e.g. 'L2 . D '.\n\n"
    "The text is the phase-one moves, '. ' (when separator is true) and the\n"
    "phase-two moves, each move followed by a space. Returns None when a\n"
    "limit is reached first (no solution of at most max_length moves, or\n"
    "more than time_limit seconds spent) or when `cancel` (a CancelToken)\n"
    "is cancelled. Raises ValueError, with the reason as its message, when\n"
    "facelets describes no possible cube. White space around facelets is\n"
    "dropped, as the command line drops it from a line.\n\n"
    "threads: threads that search this one cube together (0: all the\n"
    "solver's); the text is the same for every count.\n"
    "budget: seconds to spend looking for shorter solutions after the\n"
    "first; the result is then exactly what max_length=len gives.";

constexpr const char* SOLVE_MANY_DOC =
    "Solves each cube of an iterable of facelet strings on `threads` threads\n"
    "(0: all the solver's) and returns the answers in input order.\n\n"
    "Each answer is exactly what solve() gives for that cube with the same\n"
    "options, except that an entry is None wherever the cube has no\n"
    "solution: no possible cube (see rejection_reason()), a limit reached,\n"
    "or `cancel` cancelled. The GIL is released while the cubes are solved;\n"
    "Ctrl-C cancels the cubes under way and raises KeyboardInterrupt.";

// solve() with its arguments, as a method of Solver and a module function.
template <typename Target, typename Function>
void def_solve(Target& target, Function&& function, const char* doc) {
    target.def("solve", std::forward<Function>(function), py::arg("facelets"),
               py::arg("max_length") = kelvaro::DEFAULT_MAX_LENGTH,
               py::arg("time_limit") = kelvaro::DEFAULT_TIME_LIMIT,
               py::arg("separator").noconvert() = true, py::arg("threads") = 1,
               py::arg("budget") = py::none(), py::kw_only(), py::arg("cancel") = py::none(), doc);
}

// solve_many() with its arguments, as a method of Solver and a module function.
template <typename Target, typename Function>
void def_solve_many(Target& target, Function&& function, const char* doc) {
    target.def("solve_many", std::forward<Function>(function), py::arg("facelets_list"),
               py::arg("threads") = 0, py::arg("max_length") = kelvaro::DEFAULT_MAX_LENGTH,
               py::arg("time_limit") = kelvaro::DEFAULT_TIME_LIMIT,
               py::arg("separator").noconvert() = true, py::arg("budget") = py::none(),
               py::kw_only(), py::arg("cancel") = py::none(), doc);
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
        "A Solver owns a cache directory of the solver's tables and its threads;\n"
        "the tables themselves are prepared once per process and shared. The\n"
        "module's functions use a default Solver, opened on default_cache_dir()\n"
        "by prepare_tables() or by the first solve. Messages go to the logger\n"
        "'kelvaro'. Long calls release the GIL, so threads solve in parallel.";

    m.attr("__version__") = py::str(std::string(kelvaro::version()));
    m.attr("SOLVED_CUBE") = py::str(std::string(kelvaro::SOLVED_CUBE));
    m.attr("NO_SOLUTION") = py::str(std::string(kelvaro::NO_SOLUTION));
    m.attr("DEFAULT_MAX_LENGTH") = kelvaro::DEFAULT_MAX_LENGTH;
    m.attr("DEFAULT_TIME_LIMIT") = kelvaro::DEFAULT_TIME_LIMIT;
    m.attr("MAX_THREADS") = kelvaro::MAX_THREADS;
    m.attr(DEFAULT_SOLVER) = py::none();

    py::class_<kelvaro::TableReport>(m, "TableReport", "How opening a solver made one table ready.")
        .def_readonly("name", &kelvaro::TableReport::name,
                      "The table's name, which is also its cache file's name.")
        .def_readonly("bytes", &kelvaro::TableReport::bytes, "The table's size in bytes.")
        .def_property_readonly(
            "source", [](const kelvaro::TableReport& t) { return source_name(t.source); },
            "'loaded' (read from its cache file), 'generated' (no usable file) or\n"
            "'regenerated' (the file was damaged).")
        .def_readonly("saved", &kelvaro::TableReport::saved,
                      "True when the table was generated and written to the cache.")
        .def_readonly("acceleration", &kelvaro::TableReport::acceleration,
                      "True for the acceleration tables.")
        .def_readonly("milliseconds", &kelvaro::TableReport::milliseconds)
        .def("__repr__", [](const kelvaro::TableReport& t) {
            return "<TableReport " + t.name + ": " + std::to_string(t.bytes) + " bytes, " +
                   source_name(t.source) + (t.saved ? ", saved>" : ">");
        });

    py::class_<kelvaro::PreparationReport>(m, "PreparationReport",
                                           "What opening a solver found and did in its cache.")
        .def_readonly("tables", &kelvaro::PreparationReport::tables,
                      "One TableReport per table in preparation order; empty for a\n"
                      "prepare_tables() that had nothing to do.")
        .def_readonly("milliseconds", &kelvaro::PreparationReport::milliseconds)
        .def_property_readonly("all_saved", &kelvaro::PreparationReport::all_saved,
                               "True when every table that was not loaded was written to the\n"
                               "cache.")
        .def("__repr__", [](const kelvaro::PreparationReport& r) {
            return "<PreparationReport " + std::to_string(r.tables.size()) + " tables>";
        });

    py::class_<CancelToken>(m, "CancelToken",
                            "Ends the solves that watch it (their cancel argument): cancelled,\n"
                            "they end within milliseconds, each cube without an answer giving\n"
                            "None. A token stays cancelled for good.")
        .def(py::init<>())
        .def(
            "cancel", [](CancelToken& t) { t.token.cancel(); },
            "Cancels the solves that watch this token; may be called from any\n"
            "thread, a signal handler's included.")
        .def(
            "cancelled", [](const CancelToken& t) { return t.token.cancelled(); },
            "Whether cancel() was called.")
        .def("__repr__", [](const CancelToken& t) {
            return std::string(t.token.cancelled() ? "<CancelToken cancelled>" : "<CancelToken>");
        });

    py::class_<Solver> solver_class(
        m, "Solver",
        "A solver with its own cache directory and threads.\n\n"
        "Opening one makes the tables ready (prepared once per process, then\n"
        "shared) and brings the cache files of cache_dir up to date: each is\n"
        "loaded when it holds the correct table and otherwise written anew\n"
        "(the report says which). A directory that cannot be written leaves it\n"
        "solving all the same. cache_dir=None means default_cache_dir() (an\n"
        "empty cache_dir raises ValueError); accelerate=True also prepares the\n"
        "acceleration tables (extra files in the same directory), with which it\n"
        "gives the same answers faster; threads is the most threads it uses\n"
        "(0: one per usable processor).\n\n"
        "Use it as a context manager, or call close(): closing waits for the\n"
        "calls under way and joins its threads, and every later call raises\n"
        "ValueError. Its methods may be called from any thread.");
    def_solve(solver_class, &Solver::solve, SOLVE_DOC);
    def_solve_many(solver_class, &Solver::solve_many, SOLVE_MANY_DOC);
    solver_class
        .def(py::init([](py::handle cache_dir, bool accelerate, int64_t threads) {
                 return std::make_unique<Solver>(cache_dir_arg(cache_dir), accelerate,
                                                 threads_arg(threads, "threads"));
             }),
             py::arg("cache_dir") = py::none(), py::arg("accelerate").noconvert() = false,
             py::arg("threads") = 0)
        .def_property_readonly("report", &Solver::report,
                               "What opening the solver found and did in its cache directory.")
        .def_property_readonly("cache_dir", &Solver::cache_dir)
        .def_property_readonly("accelerated", &Solver::accelerated)
        .def_property_readonly("threads", &Solver::threads,
                               "The most threads the solver uses, the caller's included.")
        .def_property_readonly("closed", &Solver::closed)
        .def("rejection_reason", &Solver::rejection_reason, py::arg("facelets"),
             "Why facelets describes no possible cube, in words (the message of the\n"
             "ValueError that solve() raises), or None when it describes one.")
        .def("close", &Solver::close,
             "Waits for the calls under way and joins the solver's threads; every\n"
             "later call raises ValueError. Closing again does nothing.")
        .def("__enter__",
             [](py::object self) {
                 if (self.cast<const Solver&>().closed())
                     raise(PyExc_ValueError, "the solver is closed");
                 return self;
             })
        .def("__exit__",
             [](Solver& solver, const py::args&) {
                 solver.close();
                 return false;
             })
        .def("__repr__", [](const Solver& s) {
            return "<Solver " + py::repr(py::str(s.cache_dir())).cast<std::string>() +
                   (s.accelerated() ? ", accelerated" : "") + ", " + std::to_string(s.threads()) +
                   " threads" + (s.closed() ? ", closed>" : ">");
        });

    m.def(
        "version", [] { return std::string(kelvaro::version()); },
        "The library's version, 'MAJOR.MINOR.PATCH'.");

    m.def("usable_processors", &kelvaro::usable_processors,
          "The processors this process may run on (what threads=0 means).");

    m.def("default_cache_dir", &default_cache_dir,
          "The cache directory of Solver(None), prepare_tables(None) and the\n"
          "module's functions before any prepare_tables(): $KELVARO_CACHE, else\n"
          "$XDG_CACHE_HOME/kelvaro, else ~/.cache/kelvaro.");

    m.def(
        "prepare_tables",
        [](py::handle cache_dir, bool accelerate) {
            const std::optional<std::string> dir = cache_dir_arg(cache_dir);
            bool opened = false;
            const py::object solver = default_solver(dir, accelerate, opened);
            return opened ? solver.cast<const Solver&>().report() : kelvaro::PreparationReport{};
        },
        py::arg("cache_dir") = py::none(), py::arg("accelerate").noconvert() = false,
        "Opens the default solver, which the module's functions use, on\n"
        "cache_dir (None: default_cache_dir(); an empty one raises ValueError)\n"
        "and returns its report, as Solver(cache_dir, accelerate) does. A call on the directory "
        "that the\n"
        "default solver has, asking for no acceleration it lacks, returns an\n"
        "empty report at once.");

    def_solve(
        m,
        [](py::handle facelets, int64_t max_length, int64_t time_limit, bool separator,
           int64_t threads, py::handle budget, py::handle cancel) {
            py::object holder;
            return default_solver(holder).solve(facelets, max_length, time_limit, separator,
                                                threads, budget, cancel);
        },
        "Solver.solve() with the default solver.");
    def_solve_many(
        m,
        [](py::handle facelets_list, int64_t threads, int64_t max_length, int64_t time_limit,
           bool separator, py::handle budget, py::handle cancel) {
            py::object holder;
            return default_solver(holder).solve_many(facelets_list, threads, max_length, time_limit,
                                                     separator, budget, cancel);
        },
        "Solver.solve_many() with the default solver.");

    m.def(
        "rejection_reason",
        [](py::handle facelets) {
            return kelvaro::rejection_reason(facelets_arg(facelets, "facelets"));
        },
        py::arg("facelets"),
        "Why facelets describes no possible cube, in words (the message of the\n"
        "ValueError that solve() raises), or None when it describes one. Needs\n"
        "no tables.");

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
