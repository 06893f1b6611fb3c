// The Python module `kelvaro`: a thin layer over the library's public
// interface. It converts and checks the arguments (TypeError for a wrong
// type, ValueError for a wrong value), releases the GIL around every call
// that searches or prepares tables, and turns failures into exceptions or
// None. Nothing here searches or reads tables itself; only kelvaro/kelvaro.h
// is used, as by any client of the library.

#include <pybind11/eval.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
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

// How often a batch on the main thread looks for signals (Ctrl-C) while it
// waits for its next answer.
constexpr std::chrono::milliseconds SIGNAL_CHECK_INTERVAL{100};

// Sets the Python error and throws it as a C++ exception, which pybind11 turns back into that
// Python error when the call returns to the interpreter. It touches the interpreter's error state,
// so the GIL must be held. It never returns, so callers need no return after it.
[[noreturn]] void raise(PyObject* type, const std::string& message) {
    PyErr_SetString(type, message.c_str());
    throw py::error_already_set();
}

// The name a type error shows, such as "int" or "NoneType". It reads the type object directly and
// so runs no Python code of the object's class.
std::string type_name(py::handle obj) {
    return Py_TYPE(obj.ptr())->tp_name;
}

// The UTF-8 bytes of a str, each surrogate-escaped byte (as os.fsdecode()
// and errors="surrogateescape" leave one) as that byte; `error` says why
// there are none: the text holds a lone surrogate, which UTF-8 cannot hold.
struct Utf8 {
    // Meaningful only while `error` is empty; utf8_of() leaves this empty when it sets `error`.
    std::string bytes;
    // Words without the argument's name: text_arg() puts the name in front, while a batch uses
    // them as they are for the reason of a Failure.
    std::string error;
};

// Reports a lone surrogate in the result rather than by throwing, because its callers treat it
// differently: text_arg() raises ValueError, while facelets_list_arg() records it against one
// entry and goes on with the rest. Other Python errors, running out of memory for one, are still
// thrown.
Utf8 utf8_of(py::handle str) {
    // Pure ASCII text is its own UTF-8, so this path needs no encoder and no temporary bytes
    // object. A facelet string of face letters goes this way.
    if (PyUnicode_IS_ASCII(str.ptr())) {
        Py_ssize_t size = 0;
        const char* data = PyUnicode_AsUTF8AndSize(str.ptr(), &size);
        if (data == nullptr) throw py::error_already_set();
        // The size is passed on so that a NUL inside the text does not cut it short.
        return {{data, static_cast<std::size_t>(size)}, {}};
    }
    // The handler turns U+DC80 to U+DCFF back into the bytes 0x80 to 0xFF; another surrogate makes
    // the encoder fail with UnicodeEncodeError and return null.
    const py::object bytes = py::reinterpret_steal<py::object>(
        PyUnicode_AsEncodedString(str.ptr(), "utf-8", "surrogateescape"));
    if (bytes) return {py::cast<std::string>(bytes), {}};
    // Constructing this takes the pending error out of the interpreter, so the calls below run
    // with no error set, and returning normally leaves none behind.
    py::error_already_set failed;
    if (!failed.matches(PyExc_UnicodeEncodeError)) throw failed;
    // The exception's `start` is the index, from 0, of the first character that could not be
    // encoded. The message counts from 1: for "U" followed by U+D800, `at` is 1 and the text reads
    // "character U+D800 at position 2".
    const auto at = failed.value().attr("start").cast<Py_ssize_t>();
    // Sixteen chars are enough for whatever an unsigned of 32 bits prints: "U+", eight hex digits
    // and the closing NUL make eleven.
    std::array<char, 16> code{};
    std::snprintf(code.data(), code.size(), "U+%04X",
                  static_cast<unsigned>(PyUnicode_ReadChar(str.ptr(), at)));
    return {{},
            "character " + std::string(code.data()) + " at position " + std::to_string(at + 1) +
                " is a lone surrogate, which UTF-8 cannot hold"};
}

// The UTF-8 bytes of a str argument (utf8_of()); TypeError for any other
// type, ValueError for a lone surrogate.
std::string text_arg(py::handle obj, const std::string& name) {
    // Checked before utf8_of(), whose PyUnicode calls need a real str. Subclasses of str pass, so
    // a Solution can be given as text.
    if (!PyUnicode_Check(obj.ptr()))
        raise(PyExc_TypeError, name + " must be str, not " + type_name(obj));
    Utf8 text = utf8_of(obj);
    if (!text.error.empty()) raise(PyExc_ValueError, name + ": " + text.error);
    // The move is spelled out because a member of a local is not moved by a plain return; without
    // it the bytes would be copied.
    return std::move(text.bytes);
}

// A facelet string without the white space around it (a line read from a
// file with its newline, say), as the command line reads one.
std::string trimmed(std::string text) {
    // ASCII white space only. The search goes over bytes, which is sound for UTF-8, since the
    // bytes of a longer character are all 0x80 or above and cannot match one of these.
    constexpr std::string_view space = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(space);
    // Empty or all white space. Past this line some other character exists, so find_last_not_of()
    // below cannot fail.
    if (first == std::string::npos) return {};
    // For " UF\n", `first` is 1 and the last kept index is 2, so the length is 2 - 1 + 1 = 2 and
    // the result is "UF". White space inside the text stays.
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// The form for a cube that is to be solved, judged or verified; facelets_list_arg() trims the
// entries of a batch in the same way.
std::string facelets_arg(py::handle obj, const std::string& name) {
    return trimmed(text_arg(obj, name));
}

// A file system path: str (encoded as the file system expects), bytes or
// os.PathLike.
std::string path_arg(py::handle obj, const std::string& name) {
    // Gives back a str or bytes object itself, or what the object's __fspath__() returns, as a new
    // reference that the py::object takes over.
    const py::object path = py::reinterpret_steal<py::object>(PyOS_FSPath(obj.ptr()));
    if (!path) {
        PyErr_Clear();
        raise(PyExc_TypeError, name + " must be str, bytes or os.PathLike, not " + type_name(obj));
    }
    py::object bytes = path;
    // A str still has to be encoded, and the file system's encoding is used rather than utf8_of(),
    // so that a name obtained from os functions leads back to the same file. Bytes are taken as
    // they are.
    if (PyUnicode_Check(path.ptr())) {
        bytes = py::reinterpret_steal<py::object>(PyUnicode_EncodeFSDefault(path.ptr()));
        if (!bytes) throw py::error_already_set();
    }
    // Copies by length, so that a NUL inside the path survives to be found by the check below.
    std::string text = py::cast<py::bytes>(bytes);
    // An interface that takes a path as a C string would end it at the NUL and so name another
    // file than the caller wrote.
    if (text.find('\0') != std::string::npos)
        raise(PyExc_ValueError, name + " contains a NUL character");
    return text;
}

// An int argument (any object with __index__ but bool) from `lowest` to
// `highest`: TypeError naming the argument for another type, ValueError
// with the range for a number outside it, in the library's words.
int64_t int_arg(py::handle obj, const char* name, int64_t lowest, int64_t highest) {
    // bool is a subclass of int and has __index__, so it has to be refused by name; otherwise True
    // would pass as 1. A float has no __index__, so 3.0 is a TypeError too.
    if (PyBool_Check(obj.ptr()) || !PyIndex_Check(obj.ptr()))
        raise(PyExc_TypeError, std::string(name) + " must be int, not " + type_name(obj));
    // Runs the object's own __index__(), which is Python code and may raise; that exception goes
    // to the caller unchanged.
    const py::object number = py::reinterpret_steal<py::object>(PyNumber_Index(obj.ptr()));
    if (!number) throw py::error_already_set();
    int overflow = 0;
    // An int beyond 64 bits gives -1 with `overflow` set and no Python error, so that the range
    // message below covers it as well.
    const long long value = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    // -1 is also an ordinary value, so only an error that is set tells a failure apart from it.
    if (value == -1 && PyErr_Occurred()) throw py::error_already_set();
    // The message prints the Python number, not `value`, so 2**70 appears with its real digits
    // although `value` is then only -1.
    if (overflow != 0 || value < lowest || value > highest)
        raise(PyExc_ValueError, std::string(name) + " must be from " + std::to_string(lowest) +
                                    " to " + std::to_string(highest) + ", not " +
                                    py::repr(number).cast<std::string>());
    return value;
}

// The whole 32-bit range is let through, so that the cast loses nothing; zero and negative numbers
// are not refused here.
int32_t int32_arg(py::handle obj, const char* name) {
    return static_cast<int32_t>(int_arg(obj, name, std::numeric_limits<int32_t>::min(),
                                        std::numeric_limits<int32_t>::max()));
}

// The lower bound of 0 is a valid argument that stands for all the threads there are to use, and
// the bounds keep the cast to unsigned from wrapping a negative number.
unsigned threads_arg(py::handle obj, const char* name) {
    return static_cast<unsigned>(int_arg(obj, name, 0, kelvaro::MAX_THREADS));
}

// Takes only the two bool objects. A number such as 1, or None, is refused rather than judged by
// its truth value, so an argument given in the wrong place is noticed.
bool bool_arg(py::handle obj, const char* name) {
    if (!PyBool_Check(obj.ptr()))
        raise(PyExc_TypeError, std::string(name) + " must be bool, not " + type_name(obj));
    // True is a single object, and bool cannot be subclassed, so comparing addresses is enough.
    return obj.ptr() == Py_True;
}

// Seconds of a budget: None (no budget) or a number, whose range
// invalid_options() checks.
double budget_arg(py::handle obj) {
    // None and 0 become the same value, so both mean that no time is spent looking for shorter
    // solutions.
    if (obj.is_none()) return 0;
    // bool passes PyNumber_Check(), so it is refused separately. A type that passes but has no
    // conversion to float, such as complex, fails in PyFloat_AsDouble() below with Python's own
    // TypeError.
    if (PyBool_Check(obj.ptr()) || !PyNumber_Check(obj.ptr()) || PyUnicode_Check(obj.ptr()))
        raise(PyExc_TypeError, "budget must be a number of seconds or None, not " + type_name(obj));
    const double seconds = PyFloat_AsDouble(obj.ptr());
    // -1.0 marks a failure only together with a set error; a budget of -1 gets past this line and
    // is left to the range check.
    if (seconds == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return seconds;
}

// The options of a solve; ValueError, in the library's words, for options
// outside their ranges.
kelvaro::SolveOptions solve_options(py::handle max_length, py::handle time_limit,
                                    py::handle separator, py::handle threads, py::handle budget,
                                    py::handle fast) {
    // The arguments are converted in the order of the signature, so with several wrong ones the
    // first is reported. The cancel token and the optimal flag are not among them; the callers set
    // those on the returned options.
    kelvaro::SolveOptions options;
    options.max_length = int32_arg(max_length, "max_length");
    options.time_limit = int32_arg(time_limit, "time_limit");
    options.separator = bool_arg(separator, "separator");
    options.threads = threads_arg(threads, "threads");
    options.budget = budget_arg(budget);
    options.fast = bool_arg(fast, "fast");
    // Runs after every conversion above, since it judges the options as a whole, and it brings its
    // own wording for the exception.
    if (std::optional<std::string> invalid = kelvaro::invalid_options(options))
        raise(PyExc_ValueError, *invalid);
    return options;
}

// The cache directory of a solver opened with cache_dir=None: the user's,
// with the levels above its last one made here (~/.cache on a fresh
// account); the library makes the last level itself.
std::string default_dir_made() {
    return kelvaro::user_cache_dir_with_parents();
}

// The cache directory of a `cache_dir` argument: a path that is not empty
// (an empty one would be the root directory's files), or None for the
// default, its parent made.
std::string cache_dir_arg(py::handle obj) {
    // None is decided before path_arg(), which would refuse it with a TypeError. Only this branch
    // makes directories; a path given by the caller is passed on without touching the disk.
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
    // The returned function holds its own shared_ptr, so the Messages object lives as long as a
    // copy of the sink does, whatever order the solver and its owner are destroyed in. It touches
    // no Python object, which lets threads without the GIL call it.
    static kelvaro::MessageSink sink(const std::shared_ptr<Messages>& messages) {
        return [messages](const kelvaro::Message& message) {
            if (message.kind == kelvaro::MessageKind::Progress) return;
            // The detail, when there is one, replaces the text and is not added to it. This is a
            // view into `message`, so the string is copied below before the sink returns.
            std::string_view text = message.detail.empty() ? message.text : message.detail;
            // Takes off a single newline, because a log handler ends the record with its own.
            if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
            // Taken only after the dropped kinds are gone, so frequent progress messages do not
            // contend for the lock. It guards both containers below.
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
        // The messages are swapped out under the lock and logged without it. Log handlers run
        // Python code that can take long or let go of the GIL, and a solver thread with something
        // to say would otherwise wait for them.
        std::vector<std::pair<bool, std::string>> pending;
        {
            const std::lock_guard lock(mutex_);
            pending.swap(pending_);
        }
        // Spares the usual quiet call the import and the logger lookup.
        if (pending.empty()) return;
        // Looked up anew for each batch of messages, so no Python object is kept in Messages,
        // which may be destroyed on a thread without the GIL.
        const py::object logger = py::module_::import("logging").attr("getLogger")("kelvaro");
        for (const auto& [warning, text] : pending)
            logger.attr(warning ? "warning" : "info")("%s", text);
    }

  private:
    // Guards pending_ and said_. It is held for container work only, never while Python code runs,
    // so waiting for it with the GIL held cannot deadlock.
    std::mutex mutex_;
    // Filled by the sink in order of arrival and emptied by log().
    std::vector<std::pair<bool, std::string>> pending_;  // (a warning, its text)
    // Not cleared by log(), so a detail is logged at most once in the life of the solver and not
    // once for each call.
    std::set<std::string, std::less<>> said_;            // the detailed messages kept so far
};

// A search that gave up, or was cancelled: None in Python. Every other
// failure is a text that is no cube (ValueError, or a Failure in a batch).
bool gave_up(kelvaro::SolveStatus status) {
    // solve() turns these into None before it looks at the reason. A status added to the library
    // for another way of giving up has to be listed here, or it would surface as a ValueError.
    return status == kelvaro::SolveStatus::LengthLimit ||
           status == kelvaro::SolveStatus::TimeLimit ||
           status == kelvaro::SolveStatus::DepthLimit || status == kelvaro::SolveStatus::Cancelled;
}

// The name of a status as Failure.status gives it.
std::string status_name(kelvaro::SolveStatus status) {
    // Indexed by the numeric value of the status, so the order must follow the library's
    // enumeration exactly: the entry at index 3 is "bad_character", the one at 14 "cancelled". The
    // size is written out, so a new name needs the count raised along with it.
    static constexpr std::array<std::string_view, 18> NAMES{
        "solved",       "too_short",    "too_long",     "bad_character",  "bad_count",
        "not_a_cube",   "edge_missing", "edge_flipped", "corner_missing", "corner_twisted",
        "parity",       "length_limit", "time_limit",   "depth_limit",    "cancelled",
        "unknown_move", "bad_colors",   "bad_option"};
    // A negative value would wrap to a huge index here, so the single comparison below catches
    // values on both sides of the table and gives "unknown".
    const auto index = static_cast<std::size_t>(status);
    return std::string(index < NAMES.size() ? NAMES[index] : "unknown");
}

// A class of the module's Python layer (Solution, Failure, Verification).
py::object layer_class(const char* name) {
    // Looked up when called and not kept in a static, because these classes come into being only
    // when the Python layer runs at the end of the module's initialisation. The import finds the
    // module already loaded, so the cost is a lookup.
    return py::module_::import("kelvaro").attr(name);
}

// Takes the outcome by rvalue because its moves are moved out of it; the caller must not use them
// afterwards. `optimal` says what was asked for, while outcome.optimal says whether the search
// proved it, which a budget may prevent.
py::object solution_object(const py::object& solution_class, kelvaro::SolveOutcome&& outcome,
                           bool optimal = false) {
    // Leaves out the last two arguments, so that Solution's own defaults apply: no lower bound and
    // not proven shortest.
    if (!optimal)
        return solution_class(py::str(outcome.text), py::cast(std::move(outcome.moves)),
                              outcome.phase1_length);
    return solution_class(py::str(outcome.text), py::cast(std::move(outcome.moves)),
                          outcome.phase1_length, outcome.lower_bound, outcome.optimal);
}

// The cubes of a batch: the facelet strings that can be given to the
// library, each with its index among the entries, and a failure reason for
// each entry that cannot (a lone surrogate). TypeError, naming the index,
// for an entry that is not str.
struct BatchInput {
    // Owned copies, so the search can read them without the GIL even if the caller's list changes
    // meanwhile.
    std::vector<std::string> cubes;
    // Runs parallel to `cubes`: one is pushed with the other, and the values rise.
    std::vector<std::size_t> entries;                         // the entry of each cube
    // Together with `entries` this covers each position from 0 to size - 1 exactly once.
    std::vector<std::pair<std::size_t, std::string>> failed;  // (entry, reason)
    std::size_t size = 0;                                     // the entries
};

// Given ["a", a lone surrogate, "b"], it returns cubes {"a", "b"}, entries {0, 2}, one failure for
// entry 1 and a size of 3. The whole iterable is read before anything is solved, so an endless
// generator never gets to the search.
BatchInput facelets_list_arg(py::handle list) {
    // Both are iterable, but a str would yield its characters, each a str and so taken for a cube
    // of its own. Refusing them catches a single cube passed where a list belongs.
    if (PyUnicode_Check(list.ptr()) || PyBytes_Check(list.ptr()))
        raise(PyExc_TypeError, "facelets_list must be an iterable of str, not " + type_name(list));
    const py::object iterator = py::reinterpret_steal<py::object>(PyObject_GetIter(list.ptr()));
    if (!iterator) {
        PyErr_Clear();
        raise(PyExc_TypeError, "facelets_list must be an iterable of str, not " + type_name(list));
    }
    BatchInput input;
    // A hint only: a generator without a length gives 0, and the loop below does not rely on the
    // number. A negative result means that the object's own length method raised.
    const Py_ssize_t hint = PyObject_LengthHint(list.ptr(), 0);
    if (hint < 0) throw py::error_already_set();
    input.cubes.reserve(static_cast<std::size_t>(hint));
    input.entries.reserve(static_cast<std::size_t>(hint));
    while (PyObject* item = PyIter_Next(iterator.ptr())) {
        // PyIter_Next() returns a new reference; owning it at once frees the item on each way out
        // of the loop body, the throwing ones included.
        const py::object owned = py::reinterpret_steal<py::object>(item);
        // Counts the entry before it is checked, so that failed entries keep their place and the
        // index in a message is that of the caller's iterable.
        const std::size_t entry = input.size++;
        if (!PyUnicode_Check(item))
            raise(PyExc_TypeError, "facelets_list[" + std::to_string(entry) +
                                       "] must be str, not " + type_name(owned));
        Utf8 text = utf8_of(owned);
        if (!text.error.empty()) {
            // One text that cannot be encoded does not end the batch; its slot gets a Failure once
            // the others are solved.
            input.failed.emplace_back(entry, std::move(text.error));
            continue;
        }
        input.cubes.push_back(trimmed(std::move(text.bytes)));
        input.entries.push_back(entry);
    }
    // A null item means either the end or an exception raised by the iterator, and only the error
    // state tells them apart. Without this check a generator that fails midway would pass as a
    // shorter list.
    if (PyErr_Occurred()) throw py::error_already_set();
    return input;
}

// kelvaro.CancelToken: the library's token.
struct CancelToken {
    // Wrapped in a type of this module, so that the Python class is registered for the wrapper and
    // not for the library's own type.
    kelvaro::CancelToken token;
};

// The token of a `cancel` argument: None or a CancelToken.
std::optional<kelvaro::CancelToken> cancel_arg(py::handle obj) {
    if (obj.is_none()) return std::nullopt;
    if (!py::isinstance<CancelToken>(obj))
        raise(PyExc_TypeError, "cancel must be a CancelToken or None, not " + type_name(obj));
    return obj.cast<const CancelToken&>().token;
}

// A Verification of the Python layer, or ValueError with the library's
// words when the moves cannot be made.
py::object verification_object(py::handle facelets, py::handle moves) {
    // Only the cube is trimmed; the moves are passed on as given. Both are converted before the
    // library is called, so a wrong type is reported ahead of an impossible move.
    const std::string cube = facelets_arg(facelets, "facelets");
    const std::string sequence = text_arg(moves, "moves");
    kelvaro::Verification verification = kelvaro::verify(cube, sequence);
    if (!verification.ok()) raise(PyExc_ValueError, verification.error);
    // `solves` may well be false here: moves that can be made but do not solve the cube are an
    // answer and not an error.
    return layer_class("Verification")(verification.solves, py::str(verification.cube));
}

// The solver under kelvaro.Solver (the Python layer's class, which gives
// each method its signature): a library solver that Python threads may
// share. Closing waits for the calls under way and joins the solver's
// threads; every later call raises ValueError.
class Solver {
  public:
    // Opens the solver with the GIL released, then logs what opening said.
    Solver(std::string cache_dir, bool accelerate, unsigned threads, int optimal_level = 0)
        : messages_(std::make_shared<Messages>()) {
        kelvaro::SolverOptions options;
        options.cache_dir = std::move(cache_dir);
        options.accelerate = accelerate;
        options.threads = threads;
        options.optimal_level = optimal_level;
        // Set before the solver exists, because opening it already produces messages.
        options.sink = Messages::sink(messages_);
        {
            // Opening may load or generate large tables. Other Python threads run meanwhile, and
            // the sink can be called from here since it needs no GIL.
            const py::gil_scoped_release release;
            solver_.emplace(std::move(options));
        }
        // These copies are taken once, so that the getters go on answering after close() has
        // emptied solver_. Nothing writes to them after the constructor, which is why the getters
        // read them without the mutex.
        report_ = solver_->report();
        cache_dir_ = solver_->cache_dir();
        accelerated_ = solver_->accelerated();
        threads_ = solver_->threads();
        optimal_level_ = solver_->optimal_level();
        messages_->log();
    }

    [[nodiscard]] const kelvaro::PreparationReport& report() const { return report_; }
    [[nodiscard]] const std::string& cache_dir() const { return cache_dir_; }
    [[nodiscard]] bool accelerated() const { return accelerated_; }
    [[nodiscard]] int optimal_level() const { return optimal_level_; }
    [[nodiscard]] unsigned threads() const { return threads_; }
    // Needs the mutex, unlike the getters above, because close() changes the flag while other
    // threads may be asking.
    [[nodiscard]] bool closed() const {
        const std::lock_guard lock(mutex_);
        return closed_;
    }

    py::object solve(py::handle facelets, py::handle max_length, py::handle time_limit,
                     py::handle separator, py::handle threads, py::handle budget, py::handle cancel,
                     py::handle fast, py::handle optimal) {
        // All arguments are converted before the Use below. Converting can run Python code
        // (__index__(), __float__()), and a close() called from there would wait for this very
        // call to end if it were already counted.
        const std::string cube = facelets_arg(facelets, "facelets");
        kelvaro::SolveOptions options =
            solve_options(max_length, time_limit, separator, threads, budget, fast);
        options.cancel = cancel_arg(cancel);
        options.optimal = bool_arg(optimal, "optimal");
        // Fetched before the search, so that a failing lookup costs no solving time.
        const py::object solution_class = layer_class("Solution");
        // From here to the end of the method close() waits, so solver_ stays filled while it is
        // used without the GIL. Being declared outside the block below, it is also released with
        // the GIL held again.
        const Use use(*this);
        kelvaro::SolveOutcome outcome;
        {
            // The block touches only C++ values: the string and the options were copied out of
            // their Python objects above.
            const py::gil_scoped_release release;
            outcome = solver_->solve(cube, options);
        }
        // Comes before the result is judged, so that warnings reach the logger even when the call
        // ends in a ValueError.
        messages_->log();
        if (outcome.solved())
            return solution_object(solution_class, std::move(outcome), options.optimal);
        // The order matters: without this test a reached limit would go on to the ValueError
        // below, as if the cube were impossible.
        if (gave_up(outcome.status)) return py::none();
        raise(PyExc_ValueError, outcome.reason);
    }

    // The cubes go through the library's streaming batch, which hands the
    // answers over on this thread: between them, and while it waits for the
    // next, signals are looked for, so that Ctrl-C cancels the batch and
    // raises KeyboardInterrupt within a tenth of a second or so.
    py::list solve_many(py::handle facelets_list, py::handle threads, py::handle max_length,
                        py::handle time_limit, py::handle separator, py::handle budget,
                        py::handle cancel, py::handle fast) {
        // Reads the whole iterable while the solver is not yet in use, since a generator may run
        // any Python code, a call of this solver's close() included.
        const BatchInput input = facelets_list_arg(facelets_list);
        kelvaro::BatchOptions batch;
        batch.threads = threads_arg(threads, "threads");
        // Each cube is searched by one thread, hence the fixed 1: the `threads` argument counts
        // the cubes worked on side by side and goes into the batch options instead.
        kelvaro::SolveOptions options =
            solve_options(max_length, time_limit, separator, py::int_(1), budget, fast);
        const std::optional<kelvaro::CancelToken> asked = cancel_arg(cancel);
        // Ctrl-C cancels this batch through `stop`, not through the caller's own token, which
        // other solves may be watching and which cannot be reset. With no token given a fresh one
        // serves the same purpose.
        kelvaro::CancelToken stop = asked ? asked->child() : kelvaro::CancelToken();
        options.cancel = stop;
        const py::object solution_class = layer_class("Solution");
        const py::object failure_class = layer_class("Failure");
        const Use use(*this);

        // Sized beforehand, so the callback stores each answer by its index in whatever order they
        // come. The index counts the cubes given to the library and not the caller's entries; the
        // two differ once an entry has failed.
        std::vector<kelvaro::SolveOutcome> outcomes(input.cubes.size());
        // A plain bool is enough, because the code that reads and writes it runs on this thread
        // alone.
        bool interrupted = false;
        auto last_check = std::chrono::steady_clock::now();
        // Called on this thread, between answers and while it waits for one.
        const auto look_for_signals = [&] {
            const auto now = std::chrono::steady_clock::now();
            // The time is compared before the GIL is taken, so a batch that answers thousands of
            // cubes a second still asks for the GIL at most about ten times a second. Once
            // interrupted, it no longer looks: a further handler must not run on top of the
            // exception already set.
            if (interrupted || now - last_check < SIGNAL_CHECK_INTERVAL) return;
            last_check = now;
            const py::gil_scoped_acquire acquire;
            // A handler that raises (KeyboardInterrupt) leaves its exception
            // set for the end of the call.
            if (PyErr_CheckSignals() != 0) {
                // The flag ends the handing over of answers, while cancelling the token ends the
                // searches already running, which would otherwise go on to their own limits.
                interrupted = true;
                stop.cancel();
            }
        };
        // The callback after each answer is not enough: with one hard cube no answer may come for
        // a long time, and Ctrl-C would go unnoticed until then.
        batch.on_wait = look_for_signals;
        {
            // The solving threads need no GIL, but other Python threads do; look_for_signals()
            // takes it back for the moment it needs it.
            const py::gil_scoped_release release;
            (void)solver_->solve_stream(
                input.cubes.begin(), input.cubes.end(),
                [&](std::size_t index, kelvaro::SolveOutcome&& outcome) {
                    // Needs neither a lock nor the GIL: no Python object is involved, and the
                    // answers arrive on this one thread.
                    outcomes[index] = std::move(outcome);
                    look_for_signals();
                    return !interrupted;
                },
                options, batch);
        }
        messages_->log();
        if (interrupted) throw py::error_already_set();
        // Every entry None until its answer is known: a batch ended early
        // (cancelled) leaves the rest without one.
        std::vector<py::object> answers(input.size, py::none());
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            kelvaro::SolveOutcome& outcome = outcomes[i];
            // Leads back from the cube to the caller's position: with entries {0, 2}, the outcome
            // at index 1 fills answers[2], and answers[1] is left to the failures below.
            py::object& answer = answers[input.entries[i]];
            if (outcome.solved())
                answer = solution_object(solution_class, std::move(outcome));
            else if (!gave_up(outcome.status) && !outcome.reason.empty())
                answer = failure_class(status_name(outcome.status), outcome.reason);
        }
        // These entries never reached the library, so they get the status it has for a wrong
        // character, together with the words of utf8_of().
        for (const auto& [entry, reason] : input.failed)
            answers[entry] = failure_class(status_name(kelvaro::SolveStatus::BadCharacter), reason);
        py::list list(static_cast<py::ssize_t>(answers.size()));
        // PyList_SET_ITEM takes over the reference it is given, so each object is released from
        // its holder. It does not drop what the slot held before, which is right only for a new
        // list whose slots are still empty.
        for (std::size_t i = 0; i < answers.size(); ++i)
            PyList_SET_ITEM(list.ptr(), static_cast<py::ssize_t>(i), answers[i].release().ptr());
        return list;
    }

    std::optional<std::string> rejection_reason(py::handle facelets) {
        const std::string cube = facelets_arg(facelets, "facelets");
        // solver_ is empty once closed, so it may be reached only under a Use. The library is
        // called with the GIL held, since judging one cube involves no search.
        const Use use(*this);
        return solver_->rejection_reason(cube);
    }

    py::object verify(py::handle facelets, py::handle moves) {
        // The work below does not use the library solver at all; the Use is there so that a closed
        // solver raises ValueError for this method as for the others.
        const Use use(*this);
        return verification_object(facelets, moves);
    }

    // Runs in two steps: the flag is set first, which turns away new calls, and then the calls
    // already counted are waited for. With the steps the other way round, a steady flow of new
    // calls could keep the count from reaching zero.
    void close() {
        {
            const std::lock_guard lock(mutex_);
            // Only the call that sets the flag goes on to wait and to empty the solver; a repeated
            // one returns at once.
            if (closed_) return;
            closed_ = true;
        }
        // The calls waited for need the GIL to finish, so waiting with it held would never end. It
        // is declared before the lock and therefore taken back after the mutex is free; in the
        // opposite order this thread would hold the mutex while waiting for a thread that has the
        // GIL and wants the mutex.
        const py::gil_scoped_release release;
        std::unique_lock lock(mutex_);
        // Waiting gives up the mutex, which lets each ending call count itself out; the condition
        // is tested again after every wake-up.
        idle_.wait(lock, [this] { return calls_ == 0; });
        // Destroys the library solver and joins its threads. The copies made in the constructor
        // remain for the getters.
        solver_.reset();
    }

    // ValueError once the solver is closed.
    void check_open() const {
        if (closed()) raise(PyExc_ValueError, "the solver is closed");
    }

  private:
    // A call under way, which keeps the solver open; ValueError once the
    // solver is closed. Made with the GIL held.
    class Use {
      public:
        // Testing the flag and counting the call happen under one lock, so close() either sees
        // this call in its count or has turned it away. When this throws, the count has not been
        // raised, and no destructor runs to lower it.
        explicit Use(Solver& solver) : solver_(solver) {
            const std::lock_guard lock(solver_.mutex_);
            if (solver_.closed_) raise(PyExc_ValueError, "the solver is closed");
            ++solver_.calls_;
        }
        // A copy would lower the count twice for a single call, and close() could then empty the
        // solver under a running search.
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        // Runs on every way out of a call, exceptions included, so that a failed solve does not
        // leave close() waiting.
        ~Use() {
            {
                const std::lock_guard lock(solver_.mutex_);
                --solver_.calls_;
            }
            // Notifies after the mutex is free, so that the thread in close() does not wake only
            // to wait for the lock.
            solver_.idle_.notify_all();
        }

      private:
        Solver& solver_;
    };

    // Shared with the sink inside the library solver, which may be called from that solver's
    // threads.
    std::shared_ptr<Messages> messages_;
    std::optional<kelvaro::Solver> solver_;  // empty once closed
    kelvaro::PreparationReport report_;
    std::string cache_dir_;
    bool accelerated_ = false;
    int optimal_level_ = 1;
    unsigned threads_ = 0;

    // Guards calls_ and closed_, and in close() also the emptying of solver_. Mutable because
    // closed() is const and still has to lock it.
    mutable std::mutex mutex_;
    // Signalled at the end of each call; close() waits on it until calls_ is 0.
    std::condition_variable idle_;
    // The Use objects alive now, that is, the calls that may be using solver_.
    unsigned calls_ = 0;
    // Goes from false to true once and never back.
    bool closed_ = false;
};

// The module functions' solver, kept as the module attribute below; opened
// on first use on the user's cache directory, or by prepare_tables().
constexpr const char* DEFAULT_SOLVER = "_default_solver";
// Held (without the GIL) while the default solver is opened or replaced.
std::mutex default_solver_mutex;

// The default solver, opened on `cache_dir` (the user's cache directory
// when none) unless it is open on that directory with at least that
// acceleration; `opened` tells whether it was opened now.
py::object default_solver(const std::optional<std::string>& cache_dir, bool accelerate,
                          bool& opened) {
    const py::module_ module = py::module_::import("kelvaro");
    // An accelerated solver also serves a request without acceleration, but not the reverse. With
    // no directory given, one open on any directory will do. Directories are compared as text, so
    // two spellings of one path count as different unless the solver reports the same string for
    // both.
    const auto fits = [&](const py::object& current) {
        if (current.is_none()) return false;
        const auto& solver = current.cast<const Solver&>();
        return (!cache_dir || solver.cache_dir() == *cache_dir) &&
               (solver.accelerated() || !accelerate);
    };
    opened = false;
    // The usual case, decided without the mutex: the GIL is held, and the attribute is set only to
    // a solver that is completely open.
    if (py::object current = module.attr(DEFAULT_SOLVER); fits(current)) return current;
    // Locked later, without the GIL. The thread that holds this mutex needs the GIL again to
    // finish opening its solver, so waiting here with the GIL would block both for good.
    std::unique_lock lock(default_solver_mutex, std::defer_lock);
    {
        const py::gil_scoped_release release;
        lock.lock();
    }
    // Asked again because another thread may have opened a fitting solver during the wait; without
    // this, threads that start together would each open one, and the later ones would replace the
    // earlier.
    if (py::object current = module.attr(DEFAULT_SOLVER); fits(current)) return current;
    // The constructor releases the GIL while it opens, but the mutex stays held, so one default
    // solver at most is being opened. If it throws, the attribute still has its former value and
    // the next call tries again.
    py::object solver = py::cast(
        std::make_unique<Solver>(cache_dir ? *cache_dir : default_dir_made(), accelerate, 0));
    // Replaces the module's reference only. A call still running on the former solver holds its
    // own and finishes there.
    module.attr(DEFAULT_SOLVER) = solver;
    opened = true;
    return solver;
}

// The switch names each enumerator and has no default, so a compiler can warn when one is added;
// the return after it covers the remaining path.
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

// The common ending of the functions that turn text into text: the library's error becomes the
// message of a ValueError, and only a good result has its text read.
py::str text_result(const kelvaro::TextResult& result) {
    if (!result.ok()) raise(PyExc_ValueError, result.error);
    return py::str(*result.text);
}

// The module's Python layer, run in the module's namespace as it is
// imported: the public functions and classes with their signatures and
// documentation (Python binds their arguments, so an unknown keyword or a
// missing argument raises Python's own TypeError), each a call of the
// private functions above, which check every argument's type and range.
constexpr const char* PYTHON_LAYER = R"python(
import dataclasses as _dataclasses
import os as _os
from typing import Iterable as _Iterable, Optional as _Optional, Union as _Union

_Path = _Union[str, bytes, "_os.PathLike[str]", "_os.PathLike[bytes]"]


class Solution(str):
    """A solution: the text that solve() gives, which this str is, with its moves.

    text: the text as a plain str, e.g. 'L2 . D ' (str(solution) gives it too).
    moves: the moves, one a str ('L2', 'D'), the phase separator left out.
    length: how many moves (len(moves)); phase1_length: how many of them
    are phase one's (0 for an optimal solve).
    lower_bound: for an optimal solve, the fewest moves a solution can have,
    as proven by the search, else None; optimal: whether the solution is
    proven shortest (length == lower_bound).

    A Solution is used as its text: it compares equal to it, prints as it
    and has its hash and repr.
    """

    def __new__(cls, text: str, moves: list[str], phase1_length: int,
                lower_bound: _Optional[int] = None, optimal: bool = False) -> "Solution":
        self = super().__new__(cls, text)
        self.moves = list(moves)
        self.length = len(self.moves)
        self.phase1_length = phase1_length
        self.lower_bound = lower_bound
        self.optimal = optimal
        return self

    @property
    def text(self) -> str:
        return str.__str__(self)

    def __reduce__(self):
        return (Solution,
                (self.text, self.moves, self.phase1_length, self.lower_bound, self.optimal))


@_dataclasses.dataclass(frozen=True)
class Failure:
    """Why a cube of solve_many() has no answer: it is no possible cube.

    status: the library's status name, e.g. 'too_short', 'bad_character',
    'parity'; reason: the words of the ValueError that solve() raises for
    it. str() gives the reason; a Failure is false in a condition.
    """

    status: str
    reason: str

    def __str__(self) -> str:
        return self.reason

    def __bool__(self) -> bool:
        return False


@_dataclasses.dataclass(frozen=True)
class Verification:
    """What verify() found: whether the moves solve the cube (solves, also
    the Verification's truth value) and the facelet string they leave."""

    solves: bool
    cube: str

    def __bool__(self) -> bool:
        return self.solves


class Solver:
    """A solver with its own cache directory and threads.

    Opening one makes the tables ready (prepared once per process, then
    shared) and brings the cache files of cache_dir up to date: each is
    loaded when it holds the correct table and otherwise written anew (the
    report says which). A directory that cannot be written leaves it
    solving all the same. cache_dir=None means default_cache_dir() (an
    empty cache_dir raises ValueError); accelerate=True also prepares the
    acceleration tables (extra files in the same directory), with which it
    gives the same answers faster; threads is the most threads it uses
    (0: one per usable processor, at most MAX_THREADS); optimal_level is
    the table level of its optimal solves (1: 73 MB, 2: 956 MB, 3: 2.6 GB,
    each faster than the one before; 0: the largest whose tables are all
    in cache_dir, else 1), whose missing tables are made on the first
    optimal solve.

    Use it as a context manager, or call close(): closing waits for the
    calls under way and joins its threads, and every later call raises
    ValueError. Its methods may be called from any thread.
    """

    __slots__ = ("_core",)

    def __init__(self, cache_dir: _Optional[_Path] = None, accelerate: bool = False,
                 threads: int = 0, optimal_level: int = 0) -> None:
        self._core = _Solver(cache_dir, accelerate, threads, optimal_level)

    @property
    def report(self) -> PreparationReport:
        """What opening the solver found and did in its cache directory."""
        return self._core.report

    @property
    def cache_dir(self) -> str:
        return self._core.cache_dir

    @property
    def accelerated(self) -> bool:
        return self._core.accelerated

    @property
    def optimal_level(self) -> int:
        """The table level of its optimal solves."""
        return self._core.optimal_level

    @property
    def threads(self) -> int:
        """The most threads the solver uses, the caller's included."""
        return self._core.threads

    @property
    def closed(self) -> bool:
        return self._core.closed

    def solve(self, facelets: str, max_length: int = DEFAULT_MAX_LENGTH,
              time_limit: int = DEFAULT_TIME_LIMIT, separator: bool = True, threads: int = 1,
              budget: _Optional[float] = None, *,
              cancel: _Optional[CancelToken] = None, fast: bool = False,
              optimal: bool = False) -> _Optional[Solution]:
        """Solves one cube and returns its Solution, e.g. 'L2 . D '.

        The text is the phase-one moves, '. ' (when separator is true) and
        the phase-two moves, each move followed by a space. Returns None when
        a limit is reached first (no solution of at most max_length moves, or
        more than time_limit seconds spent) or when cancel (a CancelToken) is
        cancelled. Raises ValueError, with the reason as its message, when
        facelets describes no possible cube. White space around facelets is
        dropped, as the command line drops it from a line.

        max_length, time_limit: any 32-bit signed number; one below 1 finds
        no solution, a time limit of 0 gives up once the clock's second has
        changed and one below 0 at once.
        threads: threads that search this one cube together (0: all the
        solver's; at most MAX_THREADS); the text is the same for every count.
        budget: seconds (None or 0: none, at most MAX_BUDGET) to spend looking
        for shorter solutions after the first; the result is then exactly
        what max_length=its length gives.
        fast: search the cube seen along its three axes, and its inverse seen
        along each, at once: short solutions far sooner, with answers of
        their own (the same for every number of threads); the '. ' stands
        where the moves of the two phases meet.
        optimal: a shortest solution in the face-turn metric, proven
        shortest, without separator (the same text for any threads); it
        needs the optimal tables (70 MB more in the cache directory, made on
        the first optimal solve). With a budget, the shortest solution found
        when it is spent, with its lower_bound proven so far.
        """
        return self._core.solve(facelets, max_length, time_limit, separator, threads, budget,
                                cancel, fast, optimal)

    def solve_many(self, facelets_list: _Iterable[str], threads: int = 0,
                   max_length: int = DEFAULT_MAX_LENGTH, time_limit: int = DEFAULT_TIME_LIMIT,
                   separator: bool = True, budget: _Optional[float] = None, *,
                   cancel: _Optional[CancelToken] = None,
                   fast: bool = False) -> list[_Union[Solution, Failure, None]]:
        """Solves each cube of an iterable of facelet strings on threads threads
        (0: all the solver's) and returns an answer for each, in input order.

        Each answer is what solve() gives for that cube with the same options:
        its Solution, or None when a limit is reached or cancel is cancelled,
        or a Failure (its status and reason) where solve() raises ValueError
        for a text that is no possible cube. An entry that is not str raises
        TypeError naming its index. The GIL is released while the cubes are
        solved; Ctrl-C cancels the cubes under way and raises
        KeyboardInterrupt.
        """
        return self._core.solve_many(facelets_list, threads, max_length, time_limit, separator,
                                     budget, cancel, fast)

    def rejection_reason(self, facelets: str) -> _Optional[str]:
        """Why facelets describes no possible cube, in words (the message of the
        ValueError that solve() raises), or None when it describes one."""
        return self._core.rejection_reason(facelets)

    def verify(self, facelets: str, moves: str) -> Verification:
        """verify(facelets, moves), as the module's function."""
        return self._core.verify(facelets, moves)

    def close(self) -> None:
        """Waits for the calls under way and joins the solver's threads; every
        later call raises ValueError. Closing again does nothing."""
        self._core.close()

    def __enter__(self) -> "Solver":
        self._core.check_open()
        return self

    def __exit__(self, *exception) -> bool:
        self._core.close()
        return False

    def __repr__(self) -> str:
        return repr(self._core)


def version() -> str:
    """The library's version, 'MAJOR.MINOR.PATCH'."""
    return __version__


def usable_processors() -> int:
    """The processors this process may run on (what threads=0 means)."""
    return _usable_processors()


def default_cache_dir() -> str:
    """The cache directory of Solver(None), prepare_tables(None) and the
    module's functions before any prepare_tables(): $KELVARO_CACHE when set
    and not empty, else $XDG_CACHE_HOME/kelvaro when XDG_CACHE_HOME is an
    absolute path, else $HOME/.cache/kelvaro, else 'cache' (no HOME)."""
    return _user_cache_dir()


def prepare_tables(cache_dir: _Optional[_Path] = None,
                   accelerate: bool = False) -> PreparationReport:
    """Opens the default solver, which the module's functions use, on
    cache_dir (None: default_cache_dir(); an empty one raises ValueError)
    and returns its report, as Solver(cache_dir, accelerate) does. A call on
    the directory that the default solver has, asking for no acceleration it
    lacks, returns an empty report at once."""
    return _prepare_tables(cache_dir, accelerate)


def solve(facelets: str, max_length: int = DEFAULT_MAX_LENGTH,
          time_limit: int = DEFAULT_TIME_LIMIT, separator: bool = True, threads: int = 1,
          budget: _Optional[float] = None, *,
          cancel: _Optional[CancelToken] = None, fast: bool = False,
          optimal: bool = False) -> _Optional[Solution]:
    """Solver.solve() with the default solver."""
    return _default().solve(facelets, max_length, time_limit, separator, threads, budget,
                            cancel, fast, optimal)


def solve_many(facelets_list: _Iterable[str], threads: int = 0,
               max_length: int = DEFAULT_MAX_LENGTH, time_limit: int = DEFAULT_TIME_LIMIT,
               separator: bool = True, budget: _Optional[float] = None, *,
               cancel: _Optional[CancelToken] = None,
               fast: bool = False) -> list[_Union[Solution, Failure, None]]:
    """Solver.solve_many() with the default solver."""
    return _default().solve_many(facelets_list, threads, max_length, time_limit, separator,
                                 budget, cancel, fast)


def rejection_reason(facelets: str) -> _Optional[str]:
    """Why facelets describes no possible cube, in words (the message of the
    ValueError that solve() raises), or None when it describes one. Needs no
    tables."""
    return _rejection_reason(facelets)


def verify(facelets: str, moves: str) -> Verification:
    """Makes moves on the cube facelets: whether they solve it (.solves) and
    the facelet string they leave (.cube). Raises ValueError, as scramble()
    does, for an unknown move or a cube that is no possible cube. Needs no
    tables."""
    return _verify(facelets, moves)


def scramble(moves: str, start: str = SOLVED_CUBE) -> str:
    """The facelet string of start (default: the solved cube) after moves.

    Moves are face turns: U R F D L B, alone (a clockwise quarter turn), with
    2 (a half turn) or with ' (anticlockwise), apart or together ("RUR'U'");
    a lone '.' is skipped, so a solution text reads back. Raises ValueError
    for an unknown move or a start that is no possible cube."""
    return _scramble(moves, start)


def invert_moves(moves: str) -> str:
    """The inverse of a move sequence, in the same notation, separated by
    spaces. Raises ValueError for an unknown move."""
    return _invert_moves(moves)


def pattern(start: str, goal: str) -> str:
    """The facelet string whose solution turns start into goal. Raises
    ValueError ('START: reason' or 'GOAL: reason') when either is no possible
    cube."""
    return _pattern(start, goal)


def facelets_from_colors(stickers: str) -> str:
    """A facelet string from 54 stickers in any six distinct symbols (any
    characters): each sticker becomes the face whose centre shows its
    symbol. Raises ValueError when that gives no facelet string."""
    return _facelets_from_colors(stickers)


def random_cubes(count: int, seed: int = 1) -> list[str]:
    """count uniformly random cubes reachable by face turns, as facelet
    strings; the same for a seed on every platform (those of
    `kelvaro-cli random COUNT --seed SEED`)."""
    return _random_cubes(count, seed)
)python";

}  // namespace

// Runs once, when the module is first imported. The constants and classes must be in place before
// the Python layer is run at the end, because its function definitions evaluate default values
// such as DEFAULT_MAX_LENGTH and annotations such as PreparationReport at once.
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
    m.attr("OPTIMAL_LEVELS") = kelvaro::OPTIMAL_LEVELS;
    m.attr("MAX_BUDGET") = kelvaro::MAX_BUDGET;
    // Must exist from the start, since default_solver() reads it without asking whether it is
    // there; None is what it takes for "not opened yet".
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
            // For a table named "t" of 1024 bytes that was generated and saved, this gives
            // "<TableReport t: 1024 bytes, generated, saved>".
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

    // The private functions that the Python layer calls, each argument
    // given and checked here.
    py::class_<Solver>(m, "_Solver", "The library solver under a kelvaro.Solver.")
        .def(py::init(
            [](py::handle cache_dir, py::handle accelerate, py::handle threads, py::handle level) {
                // The plain arguments are checked before cache_dir_arg(), which may make
                // directories, so a call with a wrong type or range leaves nothing behind on disk.
                // They arrive as bare handles, so that these checks choose the exception and not
                // pybind11's own conversions.
                const bool acceleration = bool_arg(accelerate, "accelerate");
                const unsigned count = threads_arg(threads, "threads");
                const auto optimalLevel =
                    static_cast<int>(int_arg(level, "optimal_level", 0, kelvaro::OPTIMAL_LEVELS));
                return std::make_unique<Solver>(cache_dir_arg(cache_dir), acceleration, count,
                                                optimalLevel);
            }))
        .def("solve", &Solver::solve)
        .def("solve_many", &Solver::solve_many)
        .def("rejection_reason", &Solver::rejection_reason)
        .def("verify", &Solver::verify)
        .def("close", &Solver::close)
        .def("check_open", &Solver::check_open)
        .def_property_readonly("report", &Solver::report)
        .def_property_readonly("cache_dir", &Solver::cache_dir)
        .def_property_readonly("accelerated", &Solver::accelerated)
        .def_property_readonly("optimal_level", &Solver::optimal_level)
        .def_property_readonly("threads", &Solver::threads)
        .def_property_readonly("closed", &Solver::closed)
        .def("__repr__", [](const Solver& s) {
            // Built from the values copied at opening and from closed(), so a closed solver can be
            // printed too, with ", closed" at the end.
            return "<Solver " + py::repr(py::str(s.cache_dir())).cast<std::string>() +
                   (s.accelerated() ? ", accelerated" : "") + ", " + std::to_string(s.threads()) +
                   " threads" + (s.closed() ? ", closed>" : ">");
        });

    m.def("_usable_processors", &kelvaro::usable_processors);
    m.def("_user_cache_dir", &kelvaro::user_cache_dir);
    // Asks for no particular directory and no acceleration, so whatever default solver is open
    // will do, one that prepare_tables() opened elsewhere included. Only when there is none does
    // it open one on the user's directory.
    m.def("_default", [] {
        bool opened = false;
        return default_solver(std::nullopt, false, opened);
    });
    m.def("_prepare_tables", [](py::handle cache_dir, py::handle accelerate) {
        // Checked first for the same reason as in the constructor of _Solver: the next line may
        // make directories.
        const bool acceleration = bool_arg(accelerate, "accelerate");
        // None has become the default directory's path here, so prepare_tables(None) asks for that
        // directory by name and replaces a solver open on another one, which _default() would have
        // kept.
        const std::optional<std::string> dir = cache_dir_arg(cache_dir);
        bool opened = false;
        const py::object solver = default_solver(dir, acceleration, opened);
        // The report describes the opening, so it is returned only to the call that did it; a call
        // that found a fitting solver gets an empty one.
        return opened ? solver.cast<const Solver&>().report() : kelvaro::PreparationReport{};
    });
    m.def("_rejection_reason", [](py::handle facelets) {
        // Goes to the library's free function, so neither the default solver nor its tables are
        // opened for it.
        return kelvaro::rejection_reason(facelets_arg(facelets, "facelets"));
    });
    m.def("_verify", &verification_object);
    m.def("_scramble", [](py::handle moves, py::handle start) {
        // Both arguments are converted into locals in a fixed order, so when both are wrong it is
        // the moves that are reported.
        const std::string sequence = text_arg(moves, "moves");
        const std::string from = text_arg(start, "start");
        return text_result(kelvaro::scramble(sequence, from));
    });
    m.def("_invert_moves", [](py::handle moves) {
        return text_result(kelvaro::invert_moves(text_arg(moves, "moves")));
    });
    m.def("_pattern", [](py::handle start, py::handle goal) {
        const std::string from = text_arg(start, "start");
        const std::string to = text_arg(goal, "goal");
        return text_result(kelvaro::pattern(from, to));
    });
    m.def("_facelets_from_colors", [](py::handle stickers) {
        return text_result(kelvaro::facelets_from_colors(text_arg(stickers, "stickers")));
    });
    m.def("_random_cubes", [](py::handle count, py::handle seed) {
        // The upper limit is the greatest length a Python list can have, and the lower one keeps a
        // negative count from wrapping to a huge size.
        const auto cubes_wanted =
            static_cast<std::size_t>(int_arg(count, "count", 0, PY_SSIZE_T_MAX));
        // int_arg() will not do here, because it works in signed 64 bits and seeds reach up to
        // 2**64 - 1. The conversion below accepts real int objects only, so one that merely has
        // __index__() is refused.
        if (!PyLong_Check(seed.ptr()) || PyBool_Check(seed.ptr()))
            raise(PyExc_TypeError, "seed must be int, not " + type_name(seed));
        const unsigned long long value = PyLong_AsUnsignedLongLong(seed.ptr());
        // The failure value has all bits set and so equals the valid seed 2**64 - 1; the error
        // state tells them apart. Negative and too large numbers both end here, and their
        // OverflowError is replaced by a ValueError, as for the other arguments out of range.
        if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
            PyErr_Clear();
            raise(PyExc_ValueError, "seed must be from 0 to 2**64 - 1");
        }
        std::vector<std::string> cubes;
        {
            // Making many cubes can take a while and uses only the two numbers already converted;
            // the strings become Python objects after the block, with the GIL held again.
            const py::gil_scoped_release release;
            cubes = kelvaro::random_cubes(cubes_wanted, value);
        }
        return cubes;
    });

    // Runs the layer with the module's own dictionary as its globals, so its definitions become
    // attributes of the module and find the constants and private functions set above. The
    // dictionary is a borrowed reference, hence the borrow; stealing it would drop a reference the
    // module still needs.
    py::exec(PYTHON_LAYER, py::reinterpret_borrow<py::dict>(PyModule_GetDict(m.ptr())));
}
