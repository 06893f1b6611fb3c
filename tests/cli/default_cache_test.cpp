// The cache directory of the commands that open a solver: the user's
// ($KELVARO_CACHE, else $XDG_CACHE_HOME/kelvaro, else ~/.cache/kelvaro),
// never one under the working directory, and --cache always first.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_process.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using kelvaro::test::ProcessResult;

constexpr std::string_view U_TURNED = "UUUUUUUUUBBBRRRRRRRRRFFFFFFDDDDDDDDDFFFLLLLLLLLLBBBBBB";

class DefaultCache : public ::testing::Test {
  protected:
    // Runs `args` in an empty working directory with the three variables
    // set (an empty one counts as unset) and HOME in the temporary directory.
    ProcessResult run(const std::vector<std::string>& args, const std::string& kelvaroCache,
                      const std::string& xdgCacheHome) {
        kelvaro::test::ProcessOptions options;
        options.cwd = work_;
        options.env = {{"HOME", home_.string()},
                       {"XDG_CACHE_HOME", xdgCacheHome},
                       {"KELVARO_CACHE", kelvaroCache}};
        return kelvaro::test::run_cli(args, options);
    }

    // The directories that hold a table after the run, among those a
    // default might name.
    std::vector<std::string> filled() const {
        std::vector<std::string> dirs;
        for (const fs::path& dir :
             {work_ / "cache", home_ / ".cache" / "kelvaro", xdg_ / "kelvaro", mine_, given_})
            if (fs::exists(dir / "twistMove")) dirs.push_back(dir.string());
        return dirs;
    }

    void SetUp() override {
        fs::create_directories(work_);
        fs::create_directories(home_);
    }

    const kelvaro::test::TempDir root_;
    const fs::path work_ = root_.path() / "work";
    const fs::path home_ = root_.path() / "home";
    const fs::path xdg_ = root_.path() / "xdg";
    const fs::path mine_ = root_.path() / "mine";
    const fs::path given_ = root_.path() / "given";
};

TEST_F(DefaultCache, EachCommandThatSolvesUsesTheUsersCacheDirectory) {
    const struct {
        std::string kelvaroCache, xdgCacheHome;
        std::vector<std::string> extra;  // options added to the command
        fs::path expected;
    } cases[] = {
        {"", "", {}, home_ / ".cache" / "kelvaro"},
        {"", "relative/xdg", {}, home_ / ".cache" / "kelvaro"},  // not absolute: not used
        {"", xdg_.string(), {}, xdg_ / "kelvaro"},
        {mine_.string(), xdg_.string(), {}, mine_},
        {mine_.string(), xdg_.string(), {"--cache", given_.string()}, given_},
    };
    const std::vector<std::vector<std::string>> commands = {
        {"solve", "--quiet", std::string(U_TURNED)},
        {"tables"},
        {"bench", "--count", "1"},
        {"random", "1", "--seed", "1", "--moves"},
    };
    for (const auto& c : cases) {
        for (const auto& command : commands) {
            std::vector<std::string> args = command;
            args.insert(args.end(), c.extra.begin(), c.extra.end());
            const std::string shown = args.front() + " with " + c.expected.string();
            const ProcessResult r = run(args, c.kelvaroCache, c.xdgCacheHome);
            EXPECT_EQ(r.exit_code, 0) << shown << ": " << r.err;
            EXPECT_EQ(filled(), std::vector<std::string>{c.expected.string()}) << shown;
            EXPECT_TRUE(fs::is_empty(work_)) << shown;
            fs::remove_all(c.expected);
        }
    }
}

// The help of every such command names the default.
TEST_F(DefaultCache, HelpNamesTheDefault) {
    for (const char* command : {"solve", "tables", "bench", "random"}) {
        const ProcessResult r = kelvaro::test::run_cli({command, "--help"});
        EXPECT_NE(r.out.find("(default $KELVARO_CACHE, else $XDG_CACHE_HOME/kelvaro, else "
                             "~/.cache/kelvaro)"),
                  std::string::npos)
            << command << ": " << r.out;
    }
}

}  // namespace
