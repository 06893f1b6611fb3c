// Sending the library's messages to a sink.
#pragma once

#include <string_view>

#include "kelvaro/kelvaro.h"

namespace kelvaro {

// Sends a notice (the cache at work) about `table` to `sink`.
inline void send_notice(const MessageSink& sink, std::string_view text,
                        std::string_view table = {}) {
    sink(Message{MessageKind::Notice, text, 0, table});
}

// Sends a warning (something that could not be done) about `table` to `sink`.
inline void send_warning(const MessageSink& sink, std::string_view text,
                         std::string_view table = {}) {
    sink(Message{MessageKind::Warning, text, 0, table});
}

// Sends how far the generation of `table` is to `sink`.
inline void send_progress(const MessageSink& sink, std::string_view text, double fraction,
                          std::string_view table) {
    sink(Message{MessageKind::Progress, text, fraction, table});
}

}  // namespace kelvaro
