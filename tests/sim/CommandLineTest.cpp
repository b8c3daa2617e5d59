// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/CommandLine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace psusim {
namespace {

using namespace std::chrono_literals;

// Checks how ParseCommandLine turns arguments into options, how it words its errors, and that the
// usage text and the manual name the same options. Good lines are rows of a table, each with its
// own predicate over the parsed result, and run as one named test per row. Bad lines are rows of a
// loop that looks for a telling part of the error. OptionsIn reduces both the usage and the manual
// to sets of option names so that they can be compared.
struct ArgumentsCase
{
    const char *name;
    std::vector<std::string> arguments;
    // Looks only at what the row is about, so a new option needs no change to the other rows.
    std::function<bool(const CommandLine &)> holds;
};

// GoogleTest finds this overload by the argument's type and prints the row's name in place of its
// raw bytes.
void PrintTo(const ArgumentsCase &row, std::ostream *out)
{
    *out << row.name;
}

class CommandLineArguments : public ::testing::TestWithParam<ArgumentsCase>
{
};

TEST_P(CommandLineArguments, ParseIntoOptions)
{
    const ArgumentsCase &row = GetParam();
    const CommandLine parsed = ParseCommandLine(row.arguments);
    // Tested apart from the predicate, so that a refused line shows the parser's own message.
    EXPECT_TRUE(parsed.error.empty()) << parsed.error;
    EXPECT_TRUE(row.holds(parsed));
}

const ArgumentsCase kArgumentsCases[] = {
    {"Defaults",
     {},
     [](const CommandLine &c) {
         return c.options.linkPath.empty() && c.options.answerDelay == 5ms &&
                c.options.answerJitter == 0ms && c.options.loadOhms[0] == 10.0 &&
                !c.options.faults.silent && !c.stay && !c.help && !c.options.verbose &&
                !c.options.noise;
     }},
    {"Link",
     {"--link", "/tmp/x/psu"},
     [](const CommandLine &c) { return c.options.linkPath == "/tmp/x/psu"; }},
    {"LinkWithEquals",
     {"--link=/tmp/y"},
     [](const CommandLine &c) { return c.options.linkPath == "/tmp/y"; }},
    {"Loads",
     {"--load1", "4.7", "--load2=100"},
     [](const CommandLine &c) {
         // The two loads also cover both spellings, a value as the next argument and one after an
         // equals sign; load 1 lands at index 0 and load 2 at index 1.
         return c.options.loadOhms[0] == 4.7 && c.options.loadOhms[1] == 100.0;
     }},
    {"Delay",
     {"--delay", "40"},
     [](const CommandLine &c) { return c.options.answerDelay == 40ms; }},
    {"JitterAndItsSeed",
     {"--jitter", "30", "--jitter-seed=7"},
     [](const CommandLine &c) {
         // Jitter is set beside the delay and must leave it at its default of 5 ms.
         return c.options.answerJitter == 30ms && c.options.jitterSeed == 7 &&
                c.options.answerDelay == 5ms;
     }},
    {"NoiseAndSeed",
     {"--noise", "--seed", "9"},
     [](const CommandLine &c) { return c.options.noise && c.options.noiseSeed == 9; }},
    {"Silent", {"--silent"}, [](const CommandLine &c) { return c.options.faults.silent; }},
    {"SilentAfter",
     {"--silent-after", "3"},
     [](const CommandLine &c) { return c.options.faults.silentAfter == 3; }},
    {"DropRepeats",
     {"--drop", "2", "--drop", "5"},
     [](const CommandLine &c) {
         // A repeated option adds to the list in the order given: 2 then 5 gives {2, 5}, and the
         // last one does not replace the first.
         return c.options.faults.dropReplies == std::vector<int>{2, 5};
     }},
    {"Duplicate",
     {"--duplicate", "4"},
     [](const CommandLine &c) { return c.options.faults.duplicateReplies == std::vector<int>{4}; }},
    {"Split",
     {"--split", "1"},
     [](const CommandLine &c) { return c.options.faults.splitReplies == std::vector<int>{1}; }},
    {"SplitEvery",
     {"--split-every"},
     [](const CommandLine &c) { return c.options.faults.splitEveryReply; }},
    {"StatusFaults",
     {"--bad-status-mode", "--bad-status-output", "--short-status"},
     [](const CommandLine &c) {
         return c.options.faults.badStatusMode && c.options.faults.badStatusOutput &&
                c.options.faults.shortStatus;
     }},
    {"HangUpAfterAndStay",
     {"--hangup-after", "10", "--stay"},
     [](const CommandLine &c) { return c.options.faults.hangUpAfter == 10 && c.stay; }},
    {"Verbose", {"--verbose"}, [](const CommandLine &c) { return c.options.verbose; }},
    {"Help", {"--help"}, [](const CommandLine &c) { return c.help; }},
    {"ShortHelp", {"-h"}, [](const CommandLine &c) { return c.help; }},
    {"Version", {"--version"}, [](const CommandLine &c) { return c.version && !c.help; }},
};

INSTANTIATE_TEST_SUITE_P(Good, CommandLineArguments, ::testing::ValuesIn(kArgumentsCases),
                         [](const ::testing::TestParamInfo<ArgumentsCase> &info) {
                             // The name becomes part of the test's name, so each row needs a
                             // different one made of letters and digits.
                             return std::string(info.param.name);
                         });

TEST(CommandLineErrors, NameTheProblem)
{
    const struct
    {
        // Covers an unknown option, a missing value, text that is no number, values out of range,
        // a value given to a switch, an empty path and a stray word.
        std::vector<std::string> arguments;
        const char *mentions;
    } rows[] = {
        {{"--bogus"}, "--bogus"},          {{"--delay"}, "needs a value"},
        {{"--delay", "fast"}, "fast"},     {{"--delay", "-1"}, "-1"},
        {{"--drop", "0"}, "count from 1"}, {{"--load1", "0"}, "resistance"},
        {{"--load2", "1,5"}, "1,5"},       {{"--silent=yes"}, "takes no value"},
        {{"--link="}, "needs a path"},     {{"stray"}, "stray"},
        {{"--jitter", "-3"}, "-3"},
    };
    for (const auto &row : rows) {
        const CommandLine parsed = ParseCommandLine(row.arguments);
        // An accepted line fails here too: its error is empty, and no mention can be found in an
        // empty text.
        EXPECT_NE(parsed.error.find(row.mentions), std::string::npos)
            << row.arguments[0] << ": " << parsed.error;
    }
}

TEST(CommandLineUsage, ListsEveryOption)
{
    const std::string usage = UsageText();
    for (const char *option : {"--link",
                               "--load1",
                               "--load2",
                               "--delay",
                               "--noise",
                               "--silent",
                               "--silent-after",
                               "--drop",
                               "--split",
                               "--bad-status-mode",
                               "--bad-status-output",
                               "--short-status",
                               "--verbose",
                               "--help",
                               "--stay",
                               "--hangup-after",
                               "--duplicate",
                               "--version",
                               "--jitter",
                               "--jitter-seed"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

// The options a text names, as "--name": in troff a hyphen is written "\-".
std::set<std::string> OptionsIn(std::string text)
{
    // Each pass removes one backslash, so the loop ends. The manual's "\-\-load1" becomes
    // "--load1", the form the usage text has.
    for (size_t at; (at = text.find("\\-")) != std::string::npos;)
        text.replace(at, 2, "-");
    std::set<std::string> options;
    // The repeated group takes a name with inner hyphens whole, so "--silent-after" is one entry
    // and not "--silent"; a match stops at an equals sign or a space.
    const std::regex option("--[a-z0-9]+(-[a-z0-9]+)*");
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it)
        options.insert(it->str());
    return options;
}

TEST(CommandLineUsage, ManualDescribesExactlyTheOptionsOfTheUsage)
{
    std::ifstream manual(PSUSIM_MANUAL);
    // Stops the test when the manual cannot be opened, since an empty text would only show up as a
    // puzzling difference between the sets.
    ASSERT_TRUE(manual) << PSUSIM_MANUAL;
    std::stringstream text;
    text << manual.rdbuf();
    const std::set<std::string> usage = OptionsIn(UsageText());
    // Two empty sets would compare equal, so a pattern that no longer matched anything would pass
    // without this floor.
    EXPECT_GE(usage.size(), 20u);
    // Equality works both ways: an option missing from the manual fails, and so does one the usage
    // no longer has.
    EXPECT_EQ(OptionsIn(text.str()), usage);
}

} // namespace
} // namespace psusim
