// kelvaro-cli tables: prepares the twelve solver tables as the first solve
// does (load each from the cache directory, or generate and save it) and
// reports on each.
#include <algorithm>
#include <array>
#include <cstdio>
#include <ostream>
#include <string>

#include "commands.h"
#include "json.h"
#include "table_messages.h"

namespace kelvaro::cli {

namespace {

constexpr std::string_view kUsage =
    "[--cache DIR] [--accelerate] [--optimal [LEVEL]] [--json] [--quiet]";
constexpr std::string_view kDescription =
    "Prepares the twelve solver tables: each is loaded from its file in the\n"
    "cache directory when that file holds the correct table, and otherwise\n"
    "generated and saved there. The cache messages and the progress lines\n"
    "1, 2, 3 go to standard error; --quiet leaves them out.\n"
    "\n"
    "With --accelerate, then the three acceleration tables the same way (their\n"
    "generation draws a progress bar on standard error when it is a terminal).\n"
    "\n"
    "With --optimal, then the two tables of the optimal search (solve --optimal)\n"
    "at table level LEVEL (default 1) the same way, on every usable processor,\n"
    "with a progress bar; first their size and the time their generation takes\n"
    "are stated on standard error. The levels, each faster than the one before:\n"
    "1: 73 MB, made in a second; 2: 956 MB, made in about half a minute on 15\n"
    "processors; 3: 2.6 GB, made in about a minute and a half on 15. A level\n"
    "whose tables are not in the cache and do not fit in the memory free now is\n"
    "refused (exit status 1) before anything is made.\n"
    "\n"
    "Then prints a report on standard output, one line per table: its name, its\n"
    "size in bytes, whether it was loaded, generated (no usable file) or\n"
    "regenerated (the file was damaged), whether it was written to the cache\n"
    "(\"saved: yes\" or \"saved: no\") and the milliseconds it took; then the\n"
    "total. With --json, the report is one JSON\n"
    "object: the cache directory, a \"tables\" array of objects with these fields\n"
    "(\"name\", \"bytes\", \"source\", \"saved\", \"acceleration\", \"milliseconds\"),\n"
    "the total bytes and milliseconds, and whether every table is in the cache.\n"
    "\n"
    "Exit status: 0 when every table was loaded or saved, 1 when some table\n"
    "could not be saved (they are named on standard error), a level does not fit\n"
    "in memory or the output fails, 2 on a usage error.";

// "optimal" is a plain flag here: its LEVEL reaches run_tables as a positional argument and is
// checked there.
constexpr std::array kOptions{
    CACHE_OPTION,
    flag_option("accelerate", "also prepare the acceleration tables"),
    flag_option("optimal", "also prepare the optimal search's tables"),
    flag_option("json", "print the report as one JSON object"),
    flag_option("quiet", "leave out the messages of the table cache"),
};

std::string_view source_text(TableSource source) {
    switch (source) {
        case TableSource::Loaded:
            return "loaded";
        case TableSource::Generated:
            return "generated";
        case TableSource::Regenerated:
            return "regenerated";
    }
    // Not reached for the three named values; it gives the function a result on every path.
    return "";
}

// Lays out one row of the text report, for a table or for the total. The widths are minimums: a
// byte count of ten digits is printed whole and pushes the rest of its row one place right.
std::string format_line(std::string_view name, std::size_t bytes, std::string_view source,
                        std::string_view saved, double milliseconds) {
    std::array<char, 160> line{};
    // A string_view need not end in a null character, so each text is passed with its length,
    // which "%.*s" expects as an int. With no field over its width a row takes 82 characters
    // including the newline; names must stay short enough for the newline to fit in the 159
    // available.
    std::snprintf(line.data(), line.size(), "%-28.*s %9zu bytes  %-11.*s %-10.*s %9.2f ms\n",
                  static_cast<int>(name.size()), name.data(), bytes,
                  static_cast<int>(source.size()), source.data(), static_cast<int>(saved.size()),
                  saved.data(), milliseconds);
    return line.data();
}

// Three decimals without a unit, to stand as a JSON number: 12.5 becomes 12.500.
std::string milliseconds_text(double milliseconds) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.3f", milliseconds);
    return text.data();
}

// Sums every table in the report, whether loaded, generated or left unsaved.
std::size_t total_bytes(const PreparationReport& report) {
    std::size_t total = 0;
    for (const TableReport& table : report.tables) total += table.bytes;
    return total;
}

std::string text_report(const PreparationReport& report) {
    std::string text;
    for (const TableReport& table : report.tables)
        text += format_line(table.name, table.bytes, source_text(table.source),
                            table.saved ? "saved: yes" : "saved: no", table.milliseconds);
    // The empty source and saved texts are padded to their widths, which keeps the total's time in
    // the same column. That time is the report's own figure, not a sum of the rows.
    text += format_line("total", total_bytes(report), "", "", report.milliseconds);
    return text;
}

// Builds the object by hand, in a fixed field order and with a closing newline. The directory and
// table names go through json_string for quoting; the source words are fixed and need no escaping.
std::string json_report(const PreparationReport& report, std::string_view dir) {
    std::string json = "{\"cache\":" + json_string(dir) + ",\"tables\":[";
    for (std::size_t i = 0; i < report.tables.size(); ++i) {
        const TableReport& table = report.tables[i];
        // The comma goes before each element except the first, so none trails and an empty list
        // gives [].
        if (i > 0) json += ',';
        json += "{\"name\":" + json_string(table.name);
        json += ",\"bytes\":" + std::to_string(table.bytes);
        json += ",\"source\":\"" + std::string(source_text(table.source)) + '"';
        json += table.saved ? ",\"saved\":true" : ",\"saved\":false";
        json += table.acceleration ? ",\"acceleration\":true" : ",\"acceleration\":false";
        json += ",\"milliseconds\":" + milliseconds_text(table.milliseconds) + '}';
    }
    json += "],\"bytes\":" + std::to_string(total_bytes(report));
    json += ",\"milliseconds\":" + milliseconds_text(report.milliseconds);
    json += report.all_saved() ? ",\"all_saved\":true}\n" : ",\"all_saved\":false}\n";
    return json;
}

// What --optimal states before the tables of `level` are prepared.
std::string optimal_tables_notice(const OptimalLevel& level, std::string_view dir) {
    // Rounds to the nearest MiB by adding half of one (2^19) before dividing by 2^20: 73,000,000
    // bytes are 69.6 MiB and show as 70.
    const std::size_t mib = (level.bytes + (std::size_t{1} << 19)) >> 20;
    // Used as the divisor below, so it has to be at least 1.
    const unsigned processors = usable_processors();
    // Spreads the processor time evenly over the processors and rounds by adding 0.5 before the
    // cast cuts the fraction. On 15 processors, 450 seconds of work give 30; 4 seconds would round
    // to 0, which max raises to 1.
    const auto seconds =
        std::max(1U, static_cast<unsigned>(level.generation_cpu_seconds / processors + 0.5));
    return "The optimal search's tables of level " + std::to_string(level.level) + " take " +
           std::to_string(level.bytes) + " bytes (" + std::to_string(mib) + " MiB) in " +
           quoted_text(dir) + "; those missing there are generated now, in about " +
           std::to_string(seconds) + (seconds == 1 ? " second" : " seconds") + " on " +
           std::to_string(processors) + (processors == 1 ? " processor" : " processors") + ".\n";
}

}  // namespace

// Settles the level first, then refuses one that does not fit in memory, then builds a solver,
// whose construction prepares the tables. No cube is solved: the solver's report is printed and
// decides the exit status.
int run_tables(std::span<const std::string_view> args, CommandIO io) {
    ParsedArgs parsed;
    if (const auto status =
            parse_command_line(args, kOptions, "tables", kUsage, kDescription, io, parsed))
        return *status;
    const bool optimal = parsed.has("optimal");
    // --optimal takes the level as the one argument after the options.
    int level = 1;
    if (optimal && parsed.positional.size() == 1) {
        // Accepts 1 to OPTIMAL_LEVELS. Unlike --level of the solve command, 0 is refused here.
        const std::optional<int64_t> given = parse_integer(parsed.positional[0], 1, OPTIMAL_LEVELS);
        if (!given)
            return usage_error(io, "tables",
                               integer_error("LEVEL", parsed.positional[0], 1, OPTIMAL_LEVELS));
        level = static_cast<int>(*given);
    } else if (!parsed.positional.empty()) {
        // Reached with any argument when --optimal is absent, or with more than one when it is
        // present. The message names the first of them.
        return usage_error(io, "tables", "unexpected argument \"" + parsed.positional[0] + "\"");
    }
    const std::string dir = cache_dir(parsed);

    io.out.flush();
    if (optimal) {
        // The dereference relies on the level being in range, which the default of 1 or the parse
        // above ensures.
        const OptimalLevel about = *optimal_level(level);
        // Memory matters only for a level not yet in the cache. The test stands before the solver
        // is built, so a refused level leaves even the twelve basic tables unprepared.
        if (!optimal_level_cached(level, dir)) {
            if (const std::optional<std::string> unfit = optimal_level_unfit(level)) {
                // Printed even with --quiet, which drops only the notice and the cache messages.
                io.err << "error: the optimal tables of level " << level
                       << " do not fit in this machine's memory: " << *unfit << '\n';
                return EXIT_FAILED;
            }
        }
        // Flushed now because generation may take long and the user should see the estimate before
        // it starts.
        if (!parsed.has("quiet")) io.err << optimal_tables_notice(about, dir) << std::flush;
    }
    // Must exist before the solver, which reports through its sink while preparing the tables;
    // finish() follows once that work is over.
    TableMessages messages(io, parsed.has("quiet"));
    const Solver solver(SolverOptions{.cache_dir = dir,
                                      .accelerate = parsed.has("accelerate"),
                                      .sink = messages.sink(),
                                      .optimal = optimal,
                                      .optimal_level = level});
    messages.finish();
    const PreparationReport& report = solver.report();

    // Printed before the check for unsaved tables, so a run that fails to save still delivers its
    // full report.
    io.out << (parsed.has("json") ? json_report(report, dir) : text_report(report));
    io.out.flush();

    // The command is run to fill the cache: a table left unsaved is a failure.
    if (!report.all_saved()) {
        std::string unsaved;
        std::size_t count = 0;
        for (const TableReport& table : report.tables) {
            // A loaded table is in the cache already, so it is no failure whatever its saved flag
            // says.
            if (table.source == TableSource::Loaded || table.saved) continue;
            // The increment both counts the table and tells whether it is the first: two names
            // give "a, b" and a count of 2.
            unsaved += count++ == 0 ? "" : ", ";
            unsaved += table.name;
        }
        io.err << "error: " << count << (count == 1 ? " table" : " tables")
               << " could not be saved in " << quoted_text(dir) << ": " << unsaved << '\n';
    }
    io.err.flush();
    // Success needs both: no table missing from the cache and a report that was written out in
    // full.
    return report.all_saved() && io.out ? EXIT_OK : EXIT_FAILED;
}

}  // namespace kelvaro::cli
