/*
 * Checks how a command line is split into option values, flags and positional arguments, or
 * refused with one error message. The tests call the parser directly, without starting a process.
 * An array of OptionSpec drives both sides: parse_options reads arguments by it and returns a
 * ParsedArgs, and describe_options builds the help text from it. Most inputs sit in tables of
 * cases, and a failed check prints the input it came from.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace kelvaro::cli {
namespace {

// An empty value name makes an option a flag, which is why "--verbose=1" is an error. Neither
// entry carries a range, so the parser takes any number-like text for the seed here, even "-2".
constexpr std::array<OptionSpec, 2> kSpecs{{
    {"seed", "N", "random seed"},
    {"verbose", "", "say more"},
}};

// The rows fix the rules for dashes. A lone "-" and a dash followed by a digit ("-1", "-1x") are
// positional, while "-x" is an unknown option. After "--" everything is positional, even "-h". A
// value may start with one dash but not with two, whether it follows "=" or stands as the next
// argument. When an option is repeated, the last value wins: "--seed 1 --seed 2" gives 2.
TEST(Options, ParsesTheCommandLine) {
    using Values = std::map<std::string, std::string, std::less<>>;
    const struct {
        std::vector<std::string_view> args;
        std::vector<std::string> positional;
        Values values;
        bool verbose;
        bool help;
        std::string error;  // empty when the line is fine
    } cases[]{
        {{}, {}, {}, false, false, ""},
        {{"a", "--seed", "5", "b"}, {"a", "b"}, {{"seed", "5"}}, false, false, ""},
        {{"--seed=7", "--verbose"}, {}, {{"seed", "7"}}, true, false, ""},
        {{"--seed="}, {}, {}, false, false, "option \"--seed\" needs a value that is not empty"},
        {{"--seed", ""}, {}, {}, false, false, "option \"--seed\" needs a value that is not empty"},
        // A forgotten value does not swallow the next option.
        {{"--seed", "--verbose"},
         {},
         {},
         false,
         false,
         "option \"--seed\" needs a value, not \"--verbose\""},
        {{"--seed=--x"}, {}, {}, false, false, "option \"--seed\" needs a value, not \"--x\""},
        {{"--seed", "--"}, {}, {}, false, false, "option \"--seed\" needs a value, not \"--\""},
        {{"-1", "--seed", "-2"}, {"-1"}, {{"seed", "-2"}}, false, false, ""},
        {{"--help=1"}, {}, {}, false, false, "option \"--help\" takes no value"},
        {{"--version=x"}, {}, {}, false, false, "option \"--version\" takes no value"},
        {{"--seed", "1", "--seed", "2"}, {}, {{"seed", "2"}}, false, false, ""},
        {{"-", "R'"}, {"-", "R'"}, {}, false, false, ""},
        {{"--", "--seed", "-h"}, {"--seed", "-h"}, {}, false, false, ""},
        {{"x", "-h"}, {"x"}, {}, false, true, ""},
        {{"--help"}, {}, {}, false, true, ""},
        {{"--seed"}, {}, {}, false, false, "option \"--seed\" needs a value"},
        {{"--verbose=1"}, {}, {}, false, false, "option \"--verbose\" takes no value"},
        {{"--nope=3"}, {}, {}, false, false, "unknown option \"--nope\""},
        {{"-x"}, {}, {}, false, false, "unknown option \"-x\""},
        {{"-1x"}, {"-1x"}, {}, false, false, ""},
    };
    for (const auto& c : cases) {
        const std::string line = testing::PrintToString(c.args);
        const ParsedArgs parsed = parse_options(c.args, kSpecs);
        // In a row with an error the other expected fields are mere fillers, so nothing but the
        // message is compared.
        if (!c.error.empty()) {
            EXPECT_EQ(parsed.error, c.error) << line;
            continue;
        }
        EXPECT_EQ(parsed.error, std::nullopt) << line;
        EXPECT_EQ(parsed.positional, c.positional) << line;
        // Flags do not appear in this map: "--seed=7 --verbose" leaves only the seed in it, and
        // the flag is seen through has().
        EXPECT_EQ(parsed.values, c.values) << line;
        EXPECT_EQ(parsed.has("verbose"), c.verbose) << line;
        EXPECT_EQ(parsed.help, c.help) << line;
        // An option that was not given yields nullopt, not an empty text. The contains() test must
        // come first, because at() throws for a missing key.
        EXPECT_EQ(parsed.value("seed"), c.values.contains("seed")
                                            ? std::optional<std::string_view>(c.values.at("seed"))
                                            : std::nullopt)
            << line;
    }
}

// Both bounds are inclusive: with 0 to 10, "10" is taken and "11" is not. One sign may lead, and
// digits are read as decimal, so "007" is 7 and "0x10" is refused. One more than INT64_MAX gives
// nullopt instead of wrapping round.
TEST(Options, ParseIntegerTakesOnlyWholeNumbersInRange) {
    const struct {
        std::string_view text;
        int64_t min, max;
        std::optional<int64_t> expected;
    } cases[]{
        {"0", 0, 10, 0},
        {"42", 0, 100, 42},
        {"+42", 0, 100, 42},
        {"007", 0, 10, 7},
        {"-3", -5, 5, -3},
        {"10", 0, 10, 10},
        {"-5", -5, 5, -5},
        {"11", 0, 10, std::nullopt},
        {"-6", -5, 5, std::nullopt},
        {"", 0, 10, std::nullopt},
        {"+", 0, 10, std::nullopt},
        {"-", -10, 10, std::nullopt},
        {"+-5", -10, 10, std::nullopt},
        {" 5", 0, 10, std::nullopt},
        {"5 ", 0, 10, std::nullopt},
        {"5x", 0, 10, std::nullopt},
        {"0x10", 0, 100, std::nullopt},
        {"1e3", 0, 10000, std::nullopt},
        {"9223372036854775807", 0, INT64_MAX, INT64_MAX},
        {"9223372036854775808", 0, INT64_MAX, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_integer(c.text, c.min, c.max), c.expected) << '"' << c.text << '"';
}

// Help texts start after 24 characters. "  --a-very-long-option VALUE" is already 28 long, so its
// text follows after two spaces instead. The lines for --help and --version are added without
// being in the array.
TEST(Options, DescribeAlignsEveryHelpText) {
    constexpr std::array<OptionSpec, 3> specs{{
        {"seed", "N", "random seed"},
        {"verbose", "", "say more"},
        {"a-very-long-option", "VALUE", "long"},
    }};
    EXPECT_EQ(describe_options(specs),
              "  --seed N              random seed\n"
              "  --verbose             say more\n"
              "  --a-very-long-option VALUE  long\n"
              "  -h, --help            show this help\n"
              "  --version             show the version\n");
}

// Numbers are checked by the parser, alike for every option: a sign "+" is
// read for every kind, and the error names the option and its range.
TEST(Options, NumbersAreCheckedAgainstTheirRange) {
    // The options built here carry their range, unlike the plain entries of kSpecs, so "--seed -1"
    // is an error in this test. A seed spans all 64 bits without a sign, up to
    // 18446744073709551615.
    constexpr std::array specs{
        integer_option("count", "N", "how many", 1, 10, "3"),
        seed_option("seed", "S", "seed"),
    };
    // Text that is no number and a number out of range get the same message, which quotes the
    // argument as typed: "-0" is refused because 0 lies below 1, and it is shown with its sign.
    const struct {
        std::vector<std::string_view> args;
        std::string error;  // empty: accepted
    } cases[]{
        {{"--count", "+10", "--seed", "+18446744073709551615"}, ""},
        {{"--count", "11"}, "--count needs a whole number from 1 to 10, not \"11\""},
        {{"--count=-0"}, "--count needs a whole number from 1 to 10, not \"-0\""},
        {{"--count", "1e1"}, "--count needs a whole number from 1 to 10, not \"1e1\""},
        {{"--seed", "-1"},
         "--seed needs a whole number from 0 to 18446744073709551615, not \"-1\""},
        {{"--seed", "18446744073709551616"},
         "--seed needs a whole number from 0 to 18446744073709551615, not "
         "\"18446744073709551616\""},
    };
    for (const auto& c : cases) {
        const ParsedArgs parsed = parse_options(c.args, specs);
        EXPECT_EQ(parsed.error.value_or(""), c.error) << testing::PrintToString(c.args);
    }
    const ParsedArgs parsed = parse_options(std::vector<std::string_view>{"--count", "+7"}, specs);
    EXPECT_EQ(parsed.integer("count"), 7);
    EXPECT_EQ(parse_seed("+5"), 5u);
    EXPECT_EQ(parse_seed("+-5"), std::nullopt);

    // --help states every range and default.
    const std::string help = describe_options(specs);
    // The range and the default are appended to the help text in brackets, under the option's
    // value name. The seed declares no default, so only its range is shown.
    EXPECT_NE(help.find("how many (N from 1 to 10; default 3)"), std::string::npos) << help;
    EXPECT_NE(help.find("seed (S from 0 to 18446744073709551615)"), std::string::npos) << help;
}

}  // namespace
}  // namespace kelvaro::cli
