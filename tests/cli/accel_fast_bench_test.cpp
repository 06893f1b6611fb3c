// The pin of the fast search order: `bench --fast` on the first 100 cubes of
// seed 1 at 21 moves must keep its signature, on one thread and on several,
// with and without the acceleration tables, and `solve --fast` must print
// the answers it hashes. Run only in an optimised build without sanitizers,
// where it takes about a second.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_process.h"
#include "test_support.h"

namespace {

using kelvaro::test::ProcessResult;
using kelvaro::test::run_cli;

constexpr int kLengthSum = 2076;
constexpr const char* kTextHash = "ae16c7cd15dd6202";

std::string fnv1a_hex(const std::string& bytes) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (const unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ULL;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

TEST(FastSignature, TheBenchCubesKeepTheirFastAnswers) {
    if (!kelvaro::test::OPTIMISED_BUILD)
        GTEST_SKIP() << "needs an optimised build without sanitizers";
    const std::vector<std::vector<std::string>> variants{
        {"--threads", "1"}, {"--threads", "4", "--accelerate"}, {"--threads", "3", "--split"}};
    for (const std::vector<std::string>& variant : variants) {
        std::vector<std::string> args{"bench",        "--json",  "--fast",
                                      "--max-length", "21",      "--count",
                                      "100",          "--cache", kelvaro::test::shared_cache_dir()};
        args.insert(args.end(), variant.begin(), variant.end());
        const ProcessResult r = run_cli(args);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const nlohmann::json j = nlohmann::json::parse(r.out);
        EXPECT_EQ(j["fast"], true);
        EXPECT_EQ(j["signature"]["length_sum"], kLengthSum) << variant[1] << " " << r.out;
        EXPECT_EQ(j["signature"]["text_hash"], kTextHash) << variant[1] << " " << r.out;
    }
}

TEST(FastSignature, SolvePrintsTheAnswersTheBenchHashes) {
    if (!kelvaro::test::OPTIMISED_BUILD)
        GTEST_SKIP() << "needs an optimised build without sanitizers";
    const ProcessResult cubes = run_cli({"random", "100", "--seed", "1"});
    ASSERT_EQ(cubes.exit_code, 0) << cubes.err;
    const ProcessResult r = run_cli({"solve", "--fast", "--accelerate", "--max-length", "21",
                                     "--quiet", "--cache", kelvaro::test::shared_cache_dir()},
                                    kelvaro::test::with_input(cubes.out));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(fnv1a_hex(r.out), kTextHash);
}

}  // namespace
