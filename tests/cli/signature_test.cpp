// The pin of the search: the 1000 random cubes of seed 1 that `kelvaro-cli
// bench` solves by default must keep their answers (the sum of their lengths
// and the hash of their texts); a change meant only for speed moves neither.
// Run only in an optimised build without sanitizers, where it takes seconds.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "cli_process.h"
#include "test_support.h"

namespace {

TEST(SearchSignature, TheBenchCubesKeepTheirAnswers) {
    if (!kelvaro::test::OPTIMISED_BUILD)
        GTEST_SKIP() << "needs an optimised build without sanitizers";
    const std::string threads = std::to_string(std::max(1U, std::thread::hardware_concurrency()));
    const kelvaro::test::ProcessResult r = kelvaro::test::run_cli(
        {"bench", "--json", "--threads", threads, "--cache", kelvaro::test::shared_cache_dir()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["count"], 1000);
    EXPECT_EQ(j["signature"]["length_sum"], 20803) << r.out;
    EXPECT_EQ(j["signature"]["text_hash"], "7737469a8fd3e924") << r.out;
}

}  // namespace
