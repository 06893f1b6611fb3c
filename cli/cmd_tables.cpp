// kelvaro-cli tables: prepares the twelve solver tables as the first solve
// does (load each from the cache directory, or generate and save it) and
// reports on each.
#include <array>
#include <cstdio>
#include <ostream>
#include <string>

#include "commands.h"
#include "table_messages.h"

namespace kelvaro::cli {

namespace {

constexpr std::string_view kUsage = "[--cache DIR] [--accelerate]";
constexpr std::string_view kDescription =
    "Prepares the twelve solver tables: each is loaded from its file in the\n"
    "cache directory when that file holds the correct table, and otherwise\n"
    "generated and saved there. The cache messages and the progress lines\n"
    "1, 2, 3 go to standard error.\n"
    "\n"
    "With --accelerate, then the three acceleration tables the same way (their\n"
    "generation draws a progress bar on standard error when it is a terminal).\n"
    "\n"
    "Then prints to standard error one line per table (name, bytes, loaded or\n"
    "generated, milliseconds) and the total.\n"
    "\n"
    "Exit status: 0 when every table was loaded or saved, 1 when some table\n"
    "could not be saved (they are named on standard error), 2 on a usage error.";

constexpr std::array kOptions{
    text_option("cache", "DIR", "cache directory of the tables", DEFAULT_CACHE_DIR),
    flag_option("accelerate", "also prepare the acceleration tables"),
};

std::string source_text(const TableReport& table) {
    if (table.source == TableSource::Loaded) return "loaded";
    return table.saved ? "generated" : "generated (not saved)";
}

std::string format_line(std::string_view name, std::size_t bytes, std::string_view source,
                        double milliseconds) {
    std::array<char, 160> line{};
    std::snprintf(line.data(), line.size(), "%-28.*s %9zu bytes  %-22.*s %9.2f ms\n",
                  static_cast<int>(name.size()), name.data(), bytes,
                  static_cast<int>(source.size()), source.data(), milliseconds);
    return line.data();
}

}  // namespace

int run_tables(std::span<const std::string_view> args, CommandIO io) {
    ParsedArgs parsed;
    if (const auto status =
            parse_command_line(args, kOptions, "tables", kUsage, kDescription, io, parsed))
        return *status;
    if (!parsed.positional.empty())
        return usage_error(io, "tables", "unexpected argument \"" + parsed.positional[0] + "\"");
    const std::string dir(parsed.value("cache").value_or(DEFAULT_CACHE_DIR));

    io.out.flush();
    TableMessages messages(io, false);
    const Solver solver(SolverOptions{
        .cache_dir = dir, .accelerate = parsed.has("accelerate"), .sink = messages.sink()});
    messages.finish();
    const PreparationReport& report = solver.report();

    std::size_t total = 0;
    for (const TableReport& table : report.tables) {
        io.err << format_line(table.name, table.bytes, source_text(table), table.milliseconds);
        total += table.bytes;
    }
    io.err << format_line("total", total, "", report.milliseconds);

    // The command is run to fill the cache: a table left unsaved is a failure.
    if (!report.all_saved()) {
        std::string unsaved;
        std::size_t count = 0;
        for (const TableReport& table : report.tables) {
            if (table.source == TableSource::Loaded || table.saved) continue;
            unsaved += count++ == 0 ? "" : ", ";
            unsaved += table.name;
        }
        io.err << "error: " << count << (count == 1 ? " table" : " tables")
               << " could not be saved in " << quoted_text(dir) << ": " << unsaved << '\n';
    }
    io.err.flush();
    return report.all_saved() ? EXIT_OK : EXIT_FAILED;
}

}  // namespace kelvaro::cli
