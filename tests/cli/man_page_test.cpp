// The manual page of kelvaro-cli, written by the build from the commands'
// declarations: every command and every option is in it with its value
// name, optional arguments in brackets, the prose sections are kept, and
// man renders it without a warning.
#include "man_page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "cli_process.h"
#include "test_support.h"

namespace kelvaro::cli {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const fs::path kBuiltPage = fs::path(KELVARO_BINARY_DIR) / "packaging" / "kelvaro-cli.1";

std::string page_from_template() {
    return man_page(
        read_text(fs::path(KELVARO_TEST_DATA_DIR) / ".." / "packaging" / "kelvaro-cli.1.in"));
}

TEST(ManPage, RoffTextAndUsage) {
    EXPECT_EQ(roff_text("a \\ b --x-y"), "a \\e b \\-\\-x\\-y");
    EXPECT_EQ(roff_text(".hidden"), "\\&.hidden");
    EXPECT_EQ(roff_text("'quoted'"), "\\&'quoted'");
    EXPECT_EQ(roff_usage("[MOVES...]"), "[\\fIMOVES\\fR...]");
    EXPECT_EQ(roff_usage("N [--seed S]"), "\\fIN\\fR [\\fB\\-\\-seed\\fR\\~\\fIS\\fR]");
    EXPECT_EQ(roff_usage("[--accelerate [--compare]] [FACELETS ...]"),
              "[\\fB\\-\\-accelerate\\fR [\\fB\\-\\-compare\\fR]] [\\fIFACELETS\\fR ...]");
}

// The page the build wrote is the one the declarations give now, and it
// holds every command with its synopsis and every option with its value.
TEST(ManPage, HoldsEveryCommandAndOption) {
    const std::string page = page_from_template();
    EXPECT_EQ(read_text(kBuiltPage), page) << "the build's page is not up to date";
    const std::vector<CommandHelp> helps = command_helps();
    ASSERT_EQ(helps.size(), commands().size());
    for (const CommandHelp& help : helps) {
        const std::string synopsis =
            ".SY kelvaro\\-cli\n.B " + roff_text(help.command) + '\n' + roff_usage(help.usage);
        EXPECT_NE(page.find(synopsis), std::string::npos) << synopsis;
        EXPECT_NE(page.find(".SS " + roff_text(help.command) + '\n'), std::string::npos);
        for (const OptionSpec& option : help.options) {
            std::string entry = ".TP\n\\fB\\-\\-" + roff_text(option.name) + "\\fR";
            if (!option.value_name.empty()) entry += " \\fI" + std::string(option.value_name);
            EXPECT_NE(page.find(entry), std::string::npos) << help.command << ": " << entry;
            // Every option is optional: the synopsis shows it in brackets.
            EXPECT_NE(synopsis.find("[\\fB\\-\\-" + roff_text(option.name) + "\\fR"),
                      std::string::npos)
                << synopsis;
        }
    }
    // What a hand-written page once left out, and an optional argument.
    for (const std::string& text : std::initializer_list<std::string>{
             "\\fB\\-\\-split\\fR", "\\fB\\-\\-budget\\fR \\fIS\\fR", "\\fB\\-\\-verbose\\fR",
             "\\fB\\-\\-accelerate\\fR", "\\fB\\-\\-compare\\fR", ".B invert\n[\\fIMOVES\\fR...]\n",
             ".SH ENVIRONMENT", ".B KELVARO_CACHE", ".B XDG_CACHE_HOME", ".SH FILES",
             ".SH EXIT STATUS", "kelvaro " + std::string(version())})
        EXPECT_NE(page.find(text), std::string::npos) << text;
    // Every placeholder replaced.
    EXPECT_EQ(page.find("\n@"), std::string::npos);
    EXPECT_EQ(page.find("@VERSION@"), std::string::npos);
}

// man (through groff) renders the installed, gzipped page without a warning.
TEST(ManPage, RendersWithoutWarnings) {
    if (std::system("command -v man >/dev/null 2>&1") != 0) GTEST_SKIP() << "no man";
    const fs::path gzipped = fs::path(kBuiltPage).concat(".gz");
    ASSERT_TRUE(fs::exists(gzipped));
    const test::ProcessResult man =
        test::ChildProcess(
            {"/bin/sh", "-c", "MANWIDTH=80 man --warnings -l \"$0\"", gzipped.string()}, {})
            .wait();
    EXPECT_EQ(man.exit_code, 0) << man.err;
    EXPECT_EQ(man.err, "");
    for (const std::string text : {"kelvaro-cli COMMAND", "--max-length N", "EXIT STATUS",
                                   "kelvaro-cli solve [--max-length N]"})
        EXPECT_NE(man.out.find(text), std::string::npos) << text << "\n" << man.out;
}

}  // namespace
}  // namespace kelvaro::cli
