// Sending the library's messages to a sink.
#pragma once

#include <string_view>

#include "kelvaro/kelvaro.h"

namespace kelvaro {

// What a message says beyond its fixed text (see Message).
struct MessageDetails {
    std::string_view path{};
    std::string_view reason{};
    std::string_view detail{};
};

// Sends a notice (the cache at work) about `table` to `sink`.
inline void send_notice(const MessageSink& sink, std::string_view text, std::string_view table = {},
                        const MessageDetails& details = {}) {
    sink(
        Message{MessageKind::Notice, text, 0, table, details.path, details.reason, details.detail});
}

// Sends a warning (something that could not be done) about `table` to `sink`.
inline void send_warning(const MessageSink& sink, std::string_view text,
                         std::string_view table = {}, const MessageDetails& details = {}) {
    sink(Message{MessageKind::Warning, text, 0, table, details.path, details.reason,
                 details.detail});
}

// Sends how far the generation of `table` is to `sink`.
inline void send_progress(const MessageSink& sink, std::string_view text, double fraction,
                          std::string_view table) {
    sink(Message{MessageKind::Progress, text, fraction, table});
}

// `sink` less the messages whose detail it has been given already: a
// directory that cannot be made fails the save of every table alike, and
// says so once. Messages without a detail all pass.
[[nodiscard]] MessageSink once_per_detail(MessageSink sink);

}  // namespace kelvaro
