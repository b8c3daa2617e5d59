// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/CommandLine.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace psusim {

// Turns the simulator's argument list into a CommandLine and supplies the usage text.
// ParseCommandLine walks the list once, splits off an inline value and sends each name through one
// chain of comparisons, while small lambdas fetch and check values and record failures in
// parsed.error. Options set before an error stay in the result, so a caller has to look at error
// before using them. ParseCount also serves the run-time console, so both accept the same counts.
std::optional<int> ParseCount(const std::string &text)
{
    int value = 0;
    const char *end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // The whole text must be used up: "12x" stops at the x and is refused, as are an empty text, a
    // leading blank or plus sign, and a number too big for int. from_chars does read a minus sign,
    // hence the test for a negative value.
    if (result.ec != std::errc() || result.ptr != end || value < 0)
        return std::nullopt;
    return value;
}

namespace {

// Works all-or-nothing like ParseCount but on a floating-point number, so "4.7" and "1e3" both
// pass. Zero, negatives and NaN are refused; "inf" parses and is greater than zero, so it is
// accepted.
std::optional<double> ParseOhms(const std::string &text)
{
    double value = 0.0;
    const char *end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (result.ec != std::errc() || result.ptr != end || std::isnan(value) || !(value > 0.0))
        return std::nullopt;
    return value;
}

} // namespace

// Handles one option per turn and stops at the first error. A single-valued option given twice
// keeps the last value, while --drop, --duplicate and --split add to their lists. --help and
// --version only set a flag, so a bad argument after them still gives an error.
CommandLine ParseCommandLine(const std::vector<std::string> &arguments)
{
    CommandLine parsed;
    SimulatorOptions &options = parsed.options;
    Faults &faults = options.faults;
    for (std::size_t i = 0; i < arguments.size() && parsed.error.empty(); ++i) {
        std::string name = arguments[i];
        std::optional<std::string> inlineValue;
        const std::size_t equals = name.find('=');
        // Cuts at the first equals sign only: "--delay=5" becomes name "--delay" and value "5",
        // and "--link=/tmp/a=b" keeps "/tmp/a=b" whole.
        if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name.erase(equals);
        }
        // Yields the inline value, or else takes the next argument and moves i past it so that the
        // loop does not read it as an option. A second call for the same option could swallow a
        // further argument. Leading dashes make no difference: "--delay --noise" reports '--noise'
        // as a bad count.
        const auto value = [&]() -> std::optional<std::string> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 < arguments.size())
                return arguments[++i];
            parsed.error = name + " needs a value";
            return std::nullopt;
        };
        // An empty result means parsed.error is already set, so callers just skip their
        // assignment.
        const auto count = [&]() -> std::optional<int> {
            const std::optional<std::string> text = value();
            if (!text)
                return std::nullopt;
            const std::optional<int> number = ParseCount(*text);
            if (!number)
                parsed.error = name + ": '" + *text + "' is not a whole number >= 0";
            return number;
        };
        // Zero needs its own message because ParseCount lets it through, while replies are
        // numbered from 1.
        const auto replyNumber = [&](std::vector<int> &into) {
            const std::optional<int> k = count();
            if (k && *k == 0)
                parsed.error = name + ": replies count from 1";
            else if (k)
                into.push_back(*k);
        };
        const auto load = [&](int channel) {
            const std::optional<std::string> text = value();
            if (!text)
                return;
            const std::optional<double> ohms = ParseOhms(*text);
            if (!ohms)
                parsed.error = name + ": '" + *text + "' is not a resistance > 0";
            else
                options.loadOhms[channel - 1] = *ohms;
        };
        // Has to name each option below that fetches a value, directly or through count,
        // replyNumber or load. One left out would still work as two arguments but be refused in
        // the form with an equals sign.
        const bool takesValue = name == "--link" || name == "--load1" || name == "--load2" ||
                                name == "--delay" || name == "--seed" || name == "--jitter" ||
                                name == "--jitter-seed" || name == "--silent-after" ||
                                name == "--drop" || name == "--duplicate" || name == "--split" ||
                                name == "--hangup-after";
        // Tested ahead of the names, so "--noise=1" is an error and does not switch the noise on.
        // An unknown name with an inline value ends here too.
        if (inlineValue && !takesValue) {
            parsed.error = name + " takes no value";
        } else if (name == "--help" || name == "-h") {
            parsed.help = true;
        } else if (name == "--version") {
            parsed.version = true;
        } else if (name == "--link") {
            if (const auto path = value())
                options.linkPath = *path;
            // "--link=" yields an empty value without an error, so it is caught here. Testing
            // error first keeps the message about a missing value from being overwritten.
            if (parsed.error.empty() && options.linkPath.empty())
                parsed.error = "--link needs a path";
        } else if (name == "--load1") {
            load(1);
        } else if (name == "--load2") {
            load(2);
        } else if (name == "--delay") {
            if (const auto ms = count())
                options.answerDelay = std::chrono::milliseconds(*ms);
        } else if (name == "--jitter") {
            if (const auto ms = count())
                options.answerJitter = std::chrono::milliseconds(*ms);
        } else if (name == "--jitter-seed") {
            if (const auto seed = count())
                options.jitterSeed = static_cast<std::uint32_t>(*seed);
        } else if (name == "--noise") {
            options.noise = true;
        } else if (name == "--seed") {
            if (const auto seed = count())
                options.noiseSeed = static_cast<std::uint32_t>(*seed);
        } else if (name == "--silent") {
            faults.silent = true;
        } else if (name == "--silent-after") {
            if (const auto n = count())
                faults.silentAfter = *n;
        } else if (name == "--drop") {
            replyNumber(faults.dropReplies);
        } else if (name == "--duplicate") {
            replyNumber(faults.duplicateReplies);
        } else if (name == "--split") {
            replyNumber(faults.splitReplies);
        } else if (name == "--split-every") {
            faults.splitEveryReply = true;
        } else if (name == "--bad-status-mode") {
            faults.badStatusMode = true;
        } else if (name == "--bad-status-output") {
            faults.badStatusOutput = true;
        } else if (name == "--short-status") {
            faults.shortStatus = true;
        } else if (name == "--hangup-after") {
            if (const auto n = count())
                faults.hangUpAfter = *n;
        } else if (name == "--stay") {
            parsed.stay = true;
        } else if (name == "--verbose") {
            options.verbose = true;
        } else {
            parsed.error = "unknown option " + name;
        }
    }
    return parsed;
}

// The defaults quoted are plain text. ParseCommandLine sets none itself; they come with the
// SimulatorOptions it starts from, so both have to be changed together.
std::string UsageText()
{
    return "usage: psusim [options]\n"
           "Plays a dual-channel bench supply on a pseudo-terminal and prints the slave path.\n"
           "\n"
           "  --link PATH          also make PATH a symbolic link to the slave\n"
           "  --load1 OHMS         load resistor on channel 1 (default 10)\n"
           "  --load2 OHMS         load resistor on channel 2 (default 10)\n"
           "  --delay MS           answer delay before each reply (default 5)\n"
           "  --jitter MS          up to MS more before each reply, drawn at random\n"
           "  --jitter-seed N      seed of the jitter (default 1)\n"
           "  --noise              add noise to measured values\n"
           "  --seed N             noise seed (default 1)\n"
           "  --silent             answer nothing\n"
           "  --silent-after N     send N replies, then none\n"
           "  --drop K             leave reply K unsent (repeatable)\n"
           "  --duplicate K        send reply K twice (repeatable)\n"
           "  --split K            send reply K in two bursts 150 ms apart (repeatable)\n"
           "  --split-every        split every reply\n"
           "  --bad-status-mode    status replies carry the mode code \"x?\"\n"
           "  --bad-status-output  status replies carry the output byte 'x'\n"
           "  --short-status       status replies are \"TRK\" only\n"
           "  --hangup-after N     close the line once N replies are out\n"
           "  --stay               keep running after a hang-up\n"
           "  --verbose            log every line and reply to stderr\n"
           "  --help               show this text\n"
           "  --version            show the version\n"
           "\n"
           "Replies are numbered from 1 in the order they are produced.\n"
           "Lines typed on stdin change faults at run time; type \"help\" for the list.\n";
}

} // namespace psusim
