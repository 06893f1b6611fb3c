#include "table_messages.h"

#include <algorithm>
#include <cmath>

namespace kelvaro::cli {

namespace {

constexpr int BAR_WIDTH = 40;

// The bar for a share `fraction` of the work done on the tables `what`.
std::string bar_text(std::string_view what, double fraction) {
    if (!(fraction > 0)) fraction = 0;
    fraction = std::min(fraction, 1.0);
    const auto filled = static_cast<std::size_t>(std::floor(fraction * BAR_WIDTH));
    std::string bar = "\rGenerating " + std::string(what) + " tables [";
    bar.append(filled, '#');
    bar.append(static_cast<std::size_t>(BAR_WIDTH) - filled, ' ');
    bar += "] " + std::to_string(static_cast<int>(std::floor(fraction * 100))) + "%";
    return bar;
}

}  // namespace

TableMessages::TableMessages(CommandIO io, bool quiet)
    : err_(io.err), quiet_(quiet), terminal_(io.err_is_terminal) {}

MessageSink TableMessages::sink() {
    if (quiet_) return quiet_sink;
    return [this](const Message& message) { receive(message); };
}

void TableMessages::receive(const Message& message) {
    std::lock_guard lock(mutex_);
    if (message.kind == MessageKind::Progress && message.text.empty()) {
        if (!terminal_) return;
        // The optimal search's tables are named Opt...
        std::string bar = bar_text(message.table.starts_with("Opt") ? "optimal" : "acceleration",
                                   message.fraction);
        if (bar == bar_) return;
        err_ << bar << std::flush;
        bar_ = std::move(bar);
        return;
    }
    // A message with its path and reason is written as such, once: the
    // directory that cannot be made fails the save of every table alike.
    if (!message.detail.empty() && !said_.emplace(message.detail).second) return;
    clear_bar();
    err_ << (message.detail.empty() ? message.text : message.detail) << std::flush;
}

void TableMessages::clear_bar() {
    if (bar_.empty()) return;
    err_ << "\r\033[K" << std::flush;
    bar_.clear();
}

void TableMessages::finish() {
    std::lock_guard lock(mutex_);
    clear_bar();
}

}  // namespace kelvaro::cli
