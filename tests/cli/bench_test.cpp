// kelvaro-cli bench, run as a separate process: the report's fields, its JSON
// form, and a signature that matches what `kelvaro-cli solve` answers for the
// same random cubes, whatever the number of threads. No timing is checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "test_support.h"

namespace {

using kelvaro::test::ProcessResult;
using kelvaro::test::run_cli;
using nlohmann::json;

constexpr int kCount = 12;
constexpr int kSeed = 5;

// FNV-1a, 64 bits, as hex.
std::string fnv1a_hex(const std::string& bytes) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ULL;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

std::vector<std::string> bench_args(std::vector<std::string> rest,
                                    const std::string& cache = kelvaro::test::shared_cache_dir()) {
    std::vector<std::string> args{
        "bench",   "--count", std::to_string(kCount), "--seed", std::to_string(kSeed),
        "--cache", cache};
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
}

json bench_json(std::vector<std::string> rest,
                const std::string& cache = kelvaro::test::shared_cache_dir()) {
    rest.push_back("--json");
    const ProcessResult r = run_cli(bench_args(rest, cache));
    EXPECT_EQ(r.signal, 0);
    EXPECT_LE(r.exit_code, 1) << r.err;
    return json::parse(r.out);  // throws, failing the test, when it is no JSON
}

class BenchCommand : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { kelvaro::test::fill_shared_cache(); }
};

TEST_F(BenchCommand, SignatureIsThatOfTheSolveCommandOnTheSameCubes) {
    const ProcessResult cubes =
        run_cli({"random", std::to_string(kCount), "--seed", std::to_string(kSeed)});
    ASSERT_EQ(cubes.exit_code, 0);
    const ProcessResult solved =
        run_cli({"solve", "--cache", kelvaro::test::shared_cache_dir(), "--threads", "1"},
                kelvaro::test::with_input(cubes.out));
    ASSERT_EQ(solved.exit_code, 0) << solved.err;

    // Lengths counted from the answers: every token but the separator is a move.
    long length_sum = 0, max_length = 0;
    std::istringstream lines(solved.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream tokens(line);
        long moves = 0;
        for (std::string t; tokens >> t;) moves += t != ".";
        length_sum += moves;
        max_length = std::max(max_length, moves);
    }

    const json one = bench_json({"--threads", "1"});
    EXPECT_EQ(one["count"], kCount);
    EXPECT_EQ(one["unsolved"], 0);
    EXPECT_EQ(one["signature"]["text_hash"], fnv1a_hex(solved.out));
    EXPECT_EQ(one["signature"]["length_sum"], length_sum);
    EXPECT_EQ(one["length"]["max"], max_length);
    EXPECT_NEAR(one["length"]["mean"].get<double>(), static_cast<double>(length_sum) / kCount,
                1e-6);

    // Threads change the order of work, never the answers or the work per cube.
    const json four = bench_json({"--threads", "4"});
    EXPECT_EQ(four["threads"], 4);
    EXPECT_EQ(four["signature"], one["signature"]);
    EXPECT_EQ(four["length"], one["length"]);
    EXPECT_EQ(four["work"]["phase1_nodes"], one["work"]["phase1_nodes"]);
    EXPECT_EQ(four["work"]["phase2_calls"], one["work"]["phase2_calls"]);
    EXPECT_EQ(four["work"]["phase2_nodes"], one["work"]["phase2_nodes"]);
}

TEST_F(BenchCommand, ReportFieldsAreConsistent) {
    const json j = bench_json({});
    for (const char* key : {"median", "mean", "p99", "max"})
        EXPECT_GT(j["solve_us"][key].get<double>(), 0) << key;
    EXPECT_LE(j["solve_us"]["median"].get<double>(), j["solve_us"]["p99"].get<double>());
    EXPECT_LE(j["solve_us"]["p99"].get<double>(), j["solve_us"]["max"].get<double>());
    EXPECT_LE(j["solve_us"]["mean"].get<double>(), j["solve_us"]["max"].get<double>());
    EXPECT_GT(j["solves_per_second"].get<double>(), 0);
    EXPECT_GE(j["work"]["phase2_calls"].get<long>(), kCount);  // at least one per cube
    EXPECT_GT(j["work"]["phase1_nodes"].get<long>(), 0);
    EXPECT_GT(j["work"]["phase2_nodes"].get<long>(), 0);
    EXPECT_GT(j["work"]["ns_per_node"].get<double>(), 0);
    EXPECT_EQ(j["tables"]["source"], "loaded");

    // The text report carries the same figures.
    const ProcessResult text = run_cli(bench_args({}));
    EXPECT_EQ(text.exit_code, 0);
    for (const char* field : {"tables:", "per solve:", "median", "p99", "throughput:", "solves/s",
                              "length:", "search work:", "phase-one nodes", "phase-two calls",
                              "phase-two nodes", "ns/node", "signature:"})
        EXPECT_NE(text.out.find(field), std::string::npos) << field << "\n" << text.out;
    const std::string sum =
        "length sum " + std::to_string(j["signature"]["length_sum"].get<long>());
    EXPECT_NE(text.out.find(sum), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(j["signature"]["text_hash"].get<std::string>()), std::string::npos);
    // Not a terminal: no progress bar.
    EXPECT_EQ(text.err.find('\r'), std::string::npos);
}

TEST_F(BenchCommand, TellsGeneratedFromLoadedTables) {
    const kelvaro::test::TempDir dir;
    const std::string cache = (dir.path() / "cache").string();
    EXPECT_EQ(bench_json({"--count", "1"}, cache)["tables"]["source"], "generated");
    EXPECT_EQ(bench_json({"--count", "1"}, cache)["tables"]["source"], "loaded");
}

// --quiet leaves out the messages of the tables' generation; --threads 0
// means one thread per usable processor.
TEST_F(BenchCommand, QuietRunOnOneThreadPerProcessor) {
    const kelvaro::test::TempDir dir;
    const std::string cache = (dir.path() / "cache").string();
    const ProcessResult r =
        run_cli(bench_args({"--count", "2", "--quiet", "--threads", "0", "--json"}, cache));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const json j = json::parse(r.out);
    EXPECT_EQ(j["tables"]["source"], "generated");
    EXPECT_EQ(j["threads"], std::min(kelvaro::usable_processors(), kelvaro::MAX_THREADS));
}

TEST_F(BenchCommand, UnsolvedCubesCountAndExitWithOne) {
    const ProcessResult r = run_cli(bench_args({"--max-length", "1", "--json"}));
    EXPECT_EQ(r.exit_code, 1);
    const json j = json::parse(r.out);
    EXPECT_EQ(j["unsolved"], kCount);
    EXPECT_EQ(j["signature"]["length_sum"], 0);
    std::string answers;
    for (int i = 0; i < kCount; ++i) answers += "No solution!\n";
    EXPECT_EQ(j["signature"]["text_hash"], fnv1a_hex(answers));
}

// A time limit of -1 gives up on every cube at its first check: none is
// solved, and the report says which limit it ran with.
TEST_F(BenchCommand, TimeLimitAppliesToEveryCube) {
    const json report = bench_json({"--time-limit", "-1"});
    EXPECT_EQ(report["time_limit"], -1);
    EXPECT_EQ(report["unsolved"], kCount);
    EXPECT_EQ(report["signature"]["length_sum"], 0);
    EXPECT_EQ(bench_json({})["time_limit"], 6767);
}

}  // namespace
