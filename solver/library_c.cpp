// The C interface over the public C++ one: statuses for outcomes, texts
// copied into the caller's buffers within their sizes, and no exception
// ever crossing into C.
#include "kelvaro/kelvaro_c.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "kelvaro/kelvaro.h"
#include "solver/cube_defs.h"
#include "solver/cubiecube.h"

namespace {

using kelvaro::SolveOutcome;
using kelvaro::SolveStatus;

constexpr std::array<const char*, KELVARO_INTERNAL_ERROR + 1> kMessages{
    "success",
    "the facelet string has fewer than 54 characters",
    "the facelet string has more than 54 characters",
    "the facelet string holds a character that is not a face letter (U, R, F, D, L or B)",
    "each face letter must appear exactly 9 times",
    "the stickers show no real cube (centres out of place, or a piece with impossible colours)",
    "an edge is missing and another one doubled",
    "an edge is flipped in place",
    "a corner is missing and another one doubled",
    "a corner is twisted in place",
    "two pieces are swapped (corner and edge permutations differ in parity)",
    "no solution within the maximum number of moves",
    "the time limit ran out",
    "the search stopped: a longer phase one would outgrow its record",
    "the output buffer is too small for the text",
    "a pointer argument is null",
    "the tables are ready, but some could not be saved to the cache directory",
    "unknown move",
    "internal error (out of memory?)",
};

int status_of(const SolveOutcome& outcome) {
    switch (outcome.status) {
        case SolveStatus::Solved:
            return KELVARO_OK;
        case SolveStatus::TooShort:
            return KELVARO_TOO_SHORT;
        case SolveStatus::TooLong:
            return KELVARO_TOO_LONG;
        case SolveStatus::BadCharacter:
            return KELVARO_BAD_CHARACTER;
        case SolveStatus::BadCount:
            return KELVARO_BAD_COUNT;
        case SolveStatus::NotACube:
            return KELVARO_NOT_A_CUBE;
        case SolveStatus::Impossible:
            switch (outcome.verifyCode) {
                case kelvaro::VERIFY_EDGE_COUNT:
                    return KELVARO_EDGE_MISSING;
                case kelvaro::VERIFY_EDGE_FLIP:
                    return KELVARO_EDGE_FLIPPED;
                case kelvaro::VERIFY_CORNER_COUNT:
                    return KELVARO_CORNER_MISSING;
                case kelvaro::VERIFY_CORNER_TWIST:
                    return KELVARO_CORNER_TWISTED;
                default:
                    return KELVARO_PARITY;
            }
        case SolveStatus::LengthLimit:
            return KELVARO_LENGTH_LIMIT;
        case SolveStatus::TimeLimit:
            return KELVARO_TIME_LIMIT;
        case SolveStatus::DepthLimit:
            return KELVARO_DEPTH_LIMIT;
    }
    return KELVARO_INTERNAL_ERROR;
}

// Copies `text` with its NUL into out[0..size); an empty text when it does
// not fit. `status` is returned when it fits.
int copy_out(std::string_view text, char* out, std::size_t size, int status) {
    if (size == 0) return KELVARO_BUFFER_TOO_SMALL;
    if (text.size() >= size) {
        out[0] = '\0';
        return KELVARO_BUFFER_TOO_SMALL;
    }
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return status;
}

int prepare_from(const char* cache_dir, kelvaro::MessageSink sink) {
    if (cache_dir == nullptr) return KELVARO_NULL_POINTER;
    try {
        kelvaro::PrepareOptions options;
        options.cache_dir = cache_dir;
        options.sink = std::move(sink);
        return kelvaro::prepare(options).all_saved() ? KELVARO_OK : KELVARO_TABLES_NOT_SAVED;
    } catch (...) {
        return KELVARO_INTERNAL_ERROR;
    }
}

}  // namespace

extern "C" {

const char* kelvaro_version(void) {
    return KELVARO_VERSION;
}

int kelvaro_prepare(const char* cache_dir) {
    return prepare_from(cache_dir, kelvaro::standard_streams_sink);
}

int kelvaro_prepare_with_sink(const char* cache_dir, kelvaro_message_sink sink, void* user) {
    return prepare_from(cache_dir, [sink, user](kelvaro::MessageKind kind, std::string_view text) {
        if (sink == nullptr) return;
        const std::string copy(text);
        sink(kind == kelvaro::MessageKind::Progress ? 1 : 0, copy.c_str(), user);
    });
}

int kelvaro_solve(const char* facelets, int max_length, int time_limit, int separator, char* out,
                  size_t out_size) {
    if (facelets == nullptr || out == nullptr) return KELVARO_NULL_POINTER;
    try {
        // At most one character beyond a cube is read: enough to tell a text too long.
        const auto length = ::strnlen(facelets, kelvaro::N_FACELET + 1);
        kelvaro::SolveOptions options;
        options.max_length = max_length;
        options.time_limit = time_limit;
        options.separator = separator != 0;
        const SolveOutcome outcome = kelvaro::solve(std::string_view(facelets, length), options);
        const int status = status_of(outcome);
        if (status != KELVARO_OK) {
            (void)copy_out("", out, out_size, status);
            return status;
        }
        return copy_out(outcome.text, out, out_size, KELVARO_OK);
    } catch (...) {
        if (out_size > 0) out[0] = '\0';
        return KELVARO_INTERNAL_ERROR;
    }
}

int kelvaro_scramble(const char* moves, char* out, size_t out_size) {
    if (moves == nullptr || out == nullptr) return KELVARO_NULL_POINTER;
    try {
        const kelvaro::TextResult result = kelvaro::scramble(moves);
        if (!result.ok()) {
            (void)copy_out("", out, out_size, KELVARO_UNKNOWN_MOVE);
            return KELVARO_UNKNOWN_MOVE;
        }
        return copy_out(*result.text, out, out_size, KELVARO_OK);
    } catch (...) {
        if (out_size > 0) out[0] = '\0';
        return KELVARO_INTERNAL_ERROR;
    }
}

const char* kelvaro_status_message(int status) {
    if (status < 0 || status >= static_cast<int>(kMessages.size())) return "unknown status";
    return kMessages[static_cast<std::size_t>(status)];
}

}  // extern "C"
