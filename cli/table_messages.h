// The table preparation's messages on a command's standard error, so that
// standard output holds only the command's answers.
#pragma once

#include <mutex>
#include <ostream>
#include <set>
#include <string>

#include "commands.h"
#include "kelvaro/kelvaro.h"

namespace kelvaro::cli {

// Writes each notice and warning and the progress lines "1", "2", "3" of
// the twelve tables to standard error as they come (with its path and
// reason where the message has them, and then a repeated one only once),
// and shows the
// acceleration tables' progress (the messages without a text) as a bar
// there when it is a terminal. Quiet, it drops everything.
class TableMessages {
  public:
    TableMessages(CommandIO io, bool quiet);
    TableMessages(const TableMessages&) = delete;
    TableMessages& operator=(const TableMessages&) = delete;

    // The sink to open a solver with; it must not outlive this object.
    [[nodiscard]] MessageSink sink();
    // Clears the bar when it is still shown (once the solver is open).
    void finish();

  private:
    void receive(const Message& message);
    void clear_bar();

    std::ostream& err_;
    bool quiet_;
    bool terminal_;
    std::mutex mutex_;
    std::string bar_;                          // the bar as drawn last; empty when none is shown
    std::set<std::string, std::less<>> said_;  // the detailed messages written so far
};

}  // namespace kelvaro::cli
