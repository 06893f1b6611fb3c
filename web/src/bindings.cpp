// The library's functions for JavaScript: a small C interface over
// kelvaro/kelvaro.h that the module's JavaScript layer (kelvaro.js) calls.
// Texts come in through two input buffers that the caller fills with UTF-8
// (kw_input gives their addresses), and every answer goes out as one JSON
// text, valid until the next call, that kelvaro.js parses.
#include <emscripten/emscripten.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelvaro/kelvaro.h"

namespace {

// Where a progress message of the tables' generation goes: the module's
// onProgress(fraction, table) when the page gave one.
EM_JS(void, kw_progress, (double fraction, const char* table), {
    if (Module["onProgress"]) Module["onProgress"](fraction, UTF8ToString(table));
});

// Where a notice or a warning goes: the module's onMessage(kind, text).
EM_JS(void, kw_message, (int kind, const char* text), {
    if (Module["onMessage"]) Module["onMessage"](kind, UTF8ToString(text));
});

constexpr std::array<std::string_view, 18> STATUS_NAMES{
    "solved",      "tooShort",    "tooLong",       "badCharacter",  "badCount",  "notACube",
    "edgeMissing", "edgeFlipped", "cornerMissing", "cornerTwisted", "parity",    "lengthLimit",
    "timeLimit",   "depthLimit",  "cancelled",     "unknownMove",   "badColors", "badOption"};

std::string_view status_name(kelvaro::SolveStatus status) {
    const auto index = static_cast<std::size_t>(status);
    return index < STATUS_NAMES.size() ? STATUS_NAMES[index] : "unknown";
}

// A JSON text built piece by piece.
class Json {
  public:
    Json& raw(std::string_view text) {
        out_.append(text);
        return *this;
    }
    Json& string(std::string_view text) {
        out_.push_back('"');
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out_.push_back('\\');
                out_.push_back(c);
            } else if (byte < 0x20) {
                std::array<char, 8> escape{};
                std::snprintf(escape.data(), escape.size(), "\\u%04x", byte);
                out_.append(escape.data());
            } else {
                out_.push_back(c);
            }
        }
        out_.push_back('"');
        return *this;
    }
    Json& optional(const std::optional<std::string>& text) {
        return text ? string(*text) : raw("null");
    }
    Json& number(double value) { return raw(std::to_string(value)); }
    Json& integer(int64_t value) { return raw(std::to_string(value)); }
    Json& boolean(bool value) { return raw(value ? "true" : "false"); }
    // A comma unless this is the first item of an object or an array.
    Json& separate() {
        if (!out_.empty() && out_.back() != '{' && out_.back() != '[') out_.push_back(',');
        return *this;
    }
    Json& key(std::string_view name) { return separate().string(name).raw(":"); }
    Json& strings(const std::vector<std::string>& items) {
        raw("[");
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i > 0) raw(",");
            string(items[i]);
        }
        return raw("]");
    }
    [[nodiscard]] const char* done() {
        answer_ = std::move(out_);
        out_.clear();
        return answer_.c_str();
    }

  private:
    std::string out_;
    static inline std::string answer_;
};

// The two input texts of a call.
std::array<std::string, 2> inputs;

std::string_view input(int which) {
    return inputs[static_cast<std::size_t>(which)];
}

std::optional<kelvaro::Solver> solver;

void forward_message(const kelvaro::Message& message) {
    const std::string table(message.table);
    if (message.kind == kelvaro::MessageKind::Progress) {
        kw_progress(message.fraction, table.c_str());
        return;
    }
    const std::string text(message.detail.empty() ? message.text : message.detail);
    kw_message(static_cast<int>(message.kind), text.c_str());
}

const char* text_result(const kelvaro::TextResult& result) {
    Json json;
    json.raw("{").key("text").optional(result.text);
    json.key("status").string(status_name(result.status));
    json.key("error").string(result.error);
    return json.raw("}").done();
}

}  // namespace

extern "C" {

// The address of input buffer `which` (0 or 1), made `bytes` long; the
// caller writes the text there, and its end is the buffer's end.
EMSCRIPTEN_KEEPALIVE char* kw_input(int which, int bytes) {
    std::string& buffer = inputs[static_cast<std::size_t>(which & 1)];
    buffer.assign(static_cast<std::size_t>(bytes < 0 ? 0 : bytes), '\0');
    return buffer.data();
}

EMSCRIPTEN_KEEPALIVE const char* kw_version() {
    return Json().string(kelvaro::version()).done();
}

// Opens the module's solver on the cache directory given as input 0 and
// answers its preparation report.
EMSCRIPTEN_KEEPALIVE const char* kw_open(int accelerate) {
    solver.reset();
    solver.emplace(kelvaro::SolverOptions{.cache_dir = std::string(input(0)),
                                          .accelerate = accelerate != 0,
                                          .sink = forward_message,
                                          .threads = 0});
    const kelvaro::PreparationReport& report = solver->report();
    Json json;
    json.raw("{").key("milliseconds").number(report.milliseconds);
    json.key("threads").integer(solver->threads()).key("tables").raw("[");
    for (const kelvaro::TableReport& table : report.tables) {
        static constexpr std::array<std::string_view, 3> SOURCES{"loaded", "generated",
                                                                 "regenerated"};
        json.separate().raw("{");
        json.key("name").string(table.name);
        json.key("bytes").integer(static_cast<int64_t>(table.bytes));
        json.key("source").string(SOURCES[static_cast<std::size_t>(table.source)]);
        json.key("saved").boolean(table.saved);
        json.key("acceleration").boolean(table.acceleration);
        json.key("milliseconds").number(table.milliseconds);
        json.raw("}");
    }
    return json.raw("]}").done();
}

// Solves the cube given as input 0, on `threads` threads of the solver (0:
// all of them; a build without threads has one).
EMSCRIPTEN_KEEPALIVE const char* kw_solve(int maxLength, int timeLimit, int separator,
                                          int threads) {
    const kelvaro::SolveOptions options{.max_length = maxLength,
                                        .time_limit = timeLimit,
                                        .separator = separator != 0,
                                        .threads = static_cast<unsigned>(threads)};
    const kelvaro::SolveOutcome outcome =
        solver ? solver->solve(input(0), options) : kelvaro::solve(input(0), options);
    Json json;
    json.raw("{").key("text").string(outcome.text).key("moves").strings(outcome.moves);
    json.key("length").integer(outcome.length);
    json.key("phase1Length").integer(outcome.phase1_length);
    json.key("status").string(status_name(outcome.status));
    json.key("reason").string(outcome.reason);
    json.key("nanoseconds").integer(static_cast<int64_t>(outcome.nanoseconds));
    return json.raw("}").done();
}

EMSCRIPTEN_KEEPALIVE const char* kw_rejection_reason() {
    const std::optional<std::string> reason =
        solver ? solver->rejection_reason(input(0)) : kelvaro::rejection_reason(input(0));
    return Json().optional(reason).done();
}

// The cube of input 1 after the moves of input 0.
EMSCRIPTEN_KEEPALIVE const char* kw_scramble() {
    return text_result(kelvaro::scramble(input(0), input(1)));
}

EMSCRIPTEN_KEEPALIVE const char* kw_invert() {
    return text_result(kelvaro::invert_moves(input(0)));
}

// The cube whose solution turns input 0 into input 1.
EMSCRIPTEN_KEEPALIVE const char* kw_pattern() {
    return text_result(kelvaro::pattern(input(0), input(1)));
}

EMSCRIPTEN_KEEPALIVE const char* kw_from_colors() {
    return text_result(kelvaro::facelets_from_colors(input(0)));
}

// Whether the moves of input 1 solve the cube of input 0.
EMSCRIPTEN_KEEPALIVE const char* kw_verify() {
    const kelvaro::Verification v = kelvaro::verify(input(0), input(1));
    Json json;
    json.raw("{").key("status").string(status_name(v.status)).key("solves").boolean(v.solves);
    json.key("cube").string(v.cube).key("error").string(v.error);
    return json.raw("}").done();
}

EMSCRIPTEN_KEEPALIVE const char* kw_move_list() {
    const std::optional<std::vector<std::string>> moves = kelvaro::move_list(input(0));
    Json json;
    if (moves) return json.strings(*moves).done();
    return json.raw("null").done();
}

// The first `count` random cubes of the seed written in decimal as input 0.
EMSCRIPTEN_KEEPALIVE const char* kw_random_cubes(int count) {
    const std::string seed(input(0));
    const uint64_t value = std::strtoull(seed.c_str(), nullptr, 10);
    return Json().strings(kelvaro::random_cubes(static_cast<std::size_t>(count), value)).done();
}

}  // extern "C"
