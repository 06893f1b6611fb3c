// The examples of the README's section on the command-line tool, run as
// written: each "$ " line of its sh blocks is run by bash, in an empty
// directory with KELVARO_CACHE naming the tests' table cache, and must print
// the lines under it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// One command without its "$ " prompt, and the lines expected from it, each ended by a newline so
// that the text can be compared whole with standard output.
struct Example {
    std::string command;
    std::string output;
};

// Walks the README line by line with two flags, one for the section and one for a fenced block. A
// README that cannot be opened yields an empty list, which the test refuses.
std::vector<Example> command_line_examples() {
    std::ifstream readme(fs::path(KELVARO_TEST_DATA_DIR) / ".." / "README.md");
    std::vector<Example> examples;
    bool inSection = false, inBlock = false;
    for (std::string line; std::getline(readme, line);) {
        // A "### " heading does not start with "## ", so subsections stay inside the section; the
        // next "## " heading ends it.
        if (line.starts_with("## ")) inSection = line == "## The command-line tool";
        if (!inSection) continue;
        if (line.starts_with("```")) {
            inBlock = !inBlock;
            continue;
        }
        if (!inBlock) continue;
        // A command takes one line. What follows it, up to the next "$ " line, is its output, even
        // across blocks.
        if (line.starts_with("$ "))
            examples.push_back({line.substr(2), ""});
        else if (!examples.empty())
            examples.back().output += line + "\n";
    }
    return examples;
}

TEST(Readme, CommandLineExamplesPrintWhatTheySay) {
    kelvaro::test::fill_shared_cache();
    const std::vector<Example> examples = command_line_examples();
    ASSERT_FALSE(examples.empty()) << "no examples found in README.md";
    for (const Example& example : examples) {
        const kelvaro::test::TempDir dir;
        kelvaro::test::ProcessOptions options;
        options.cwd = dir.path();
        const char* path = std::getenv("PATH");
        // The directory of the tested binary comes first in PATH, so a bare command name is looked
        // up there before an installed copy.
        options.env = {{"PATH", fs::path(KELVARO_CLI_PATH).parent_path().string() + ":" +
                                    (path != nullptr ? path : "/usr/bin:/bin")},
                       {"KELVARO_CACHE", kelvaro::test::shared_cache_dir()}};
        options.timeout = std::chrono::seconds(300);
        kelvaro::test::ChildProcess child({"/bin/bash", "-c", example.command}, options);
        const kelvaro::test::ProcessResult r = child.wait();
        EXPECT_EQ(r.exit_code, 0) << example.command << "\n" << r.err;
        EXPECT_EQ(r.out, example.output) << example.command;
        // A "cache" directory here would mean that the command had not kept to KELVARO_CACHE.
        EXPECT_TRUE(!fs::exists(dir.path() / "cache")) << example.command;
    }
}

}  // namespace
