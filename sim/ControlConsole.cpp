// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/ControlConsole.h"

#include "sim/CommandLine.h"

#include "sim/DecimalText.h"
#include "sim/EscapedText.h"
#include "sim/Faults.h"
#include "sim/Simulator.h"
#include "sim/StatusText.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>
#include <vector>

namespace psusim {

namespace {

// Runs the text commands that change a simulator while it is working. Execute splits a line into
// words, finds the command by its first word, checks the arguments and makes the matching call on
// the Simulator it refers to; commands given at the supply's own panel go on to FrontPanel. The
// answer comes back as text: "ok", a message starting with "error:", or the state or help asked
// for. The console holds no state of its own between lines.
std::vector<std::string> Words(std::string_view line)
{
    std::istringstream stream{std::string(line)};
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// Matches exactly, in lower case. An empty text gives no value, which is how a missing argument is
// noticed.
std::optional<bool> OnOff(const std::string &text)
{
    if (text == "on")
        return true;
    if (text == "off")
        return false;
    return std::nullopt;
}

// Puts both channels and the status on one line, in the order VSET1, ISET1, VSET2, ISET2, STATUS,
// each followed by its value. Channels count from 1 but the array from 0, hence the subtraction.
std::string StateLine(const SupplyState &state)
{
    std::string line;
    for (int channel = 1; channel <= 2; ++channel) {
        const ChannelSetpoints &set = state.channels[channel - 1];
        const std::string n = std::to_string(channel);
        line += "VSET" + n + " " + FormatThousandths(set.millivolts) + " ISET" + n + " " +
                FormatThousandths(set.milliamps) + " ";
    }
    return line + "STATUS " + StatusText(state.mode, state.outputOn);
}

} // namespace

ControlConsole::ControlConsole(Simulator &simulator) : simulator_(simulator) {}

// Tries the commands in turn and returns at the first match. A blank line gives an empty answer,
// not an error. Arguments are checked before the simulator is called, so a line that fails these
// checks changes nothing.
std::string ControlConsole::Execute(std::string_view line)
{
    const std::vector<std::string> words = Words(line);
    if (words.empty())
        return "";
    const std::string &command = words[0];
    const std::size_t arguments = words.size() - 1;
    // Left empty when there is no argument; ParseCount and OnOff both turn that down, so the
    // branches below can parse first and check the number of words afterwards.
    const std::string argument = arguments >= 1 ? words[1] : std::string();
    const auto usage = [&](const char *form) { return std::string("error: usage: ") + form; };

    if (command == "help")
        return HelpText();
    if (command == "state")
        return StateLine(simulator_.State());
    if (command == "clear" || command == "hangup") {
        if (arguments != 0)
            return usage(command.c_str());
        // Passes a default Faults, whereas the switches further down edit the one in force.
        if (command == "clear")
            simulator_.SetFaults({});
        else
            simulator_.HangUp();
        return "ok";
    }
    if (command == "inject") {
        // Everything after the word, so that blanks inside the bytes survive.
        const std::size_t start = line.find("inject") + 6;
        // Only blanks and tabs before the first byte are dropped. Those inside or at the end are
        // injected, so a leading blank has to be written as an escape. With nothing after the
        // word, rest is empty and the usage text is returned.
        std::string_view rest = line.substr(start);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
            rest.remove_prefix(1);
        const std::optional<std::string> bytes = UnescapeBytes(rest);
        if (!bytes || bytes->empty())
            return usage("inject BYTES (escapes \\r \\n \\t \\s \\\\ \\xHH)");
        simulator_.InjectBytes(*bytes);
        return "ok";
    }

    // The fault switches: each line edits the switches in force and leaves the others be.
    const struct
    {
        const char *name;
        void (*apply)(Faults &, bool);
    } toggles[] = {
        // Lifting the silence lifts one still to come as well.
        {"silent",
         [](Faults &f, bool on) {
             f.silent = on;
             if (!on)
                 f.silentAfter = -1;
         }},
        {"bad-status-mode", [](Faults &f, bool on) { f.badStatusMode = on; }},
        {"bad-status-output", [](Faults &f, bool on) { f.badStatusOutput = on; }},
        {"short-status", [](Faults &f, bool on) { f.shortStatus = on; }},
    };
    // A new on/off switch needs only a row in the table. The lambdas there capture nothing, which
    // is what lets them be stored as plain function pointers.
    for (const auto &toggle : toggles) {
        if (command != toggle.name)
            continue;
        const std::optional<bool> on = OnOff(argument);
        if (arguments != 1 || !on)
            return usage((command + " on|off").c_str());
        simulator_.EditFaults([&](Faults &faults) { toggle.apply(faults, *on); });
        return "ok";
    }

    const struct
    {
        const char *name;
        void (*apply)(Faults &, int);
        int minimum;
    } counted[] = {
        {"silent-after", [](Faults &f, int n) { f.silentAfter = n; }, 0},
        {"drop", [](Faults &f, int k) { f.dropReplies.push_back(k); }, 1},
        {"duplicate", [](Faults &f, int k) { f.duplicateReplies.push_back(k); }, 1},
        {"hangup-after", [](Faults &f, int n) { f.hangUpAfter = n; }, 0},
    };
    for (const auto &entry : counted) {
        if (command != entry.name)
            continue;
        const std::optional<int> n = ParseCount(argument);
        // ParseCount has already refused negatives, so the minimum matters only for reply numbers:
        // "drop 0" is an error, while "silent-after 0" is accepted. The same field picks the
        // wording of the usage text.
        if (arguments != 1 || !n || *n < entry.minimum)
            return usage((command + (entry.minimum ? " K (from 1)" : " N")).c_str());
        simulator_.EditFaults([&](Faults &faults) { entry.apply(faults, *n); });
        return "ok";
    }

    if (command == "split") {
        if (arguments == 1 && (argument == "every" || argument == "off")) {
            // Both words set only the flag for all replies. Numbers added by an earlier "split K"
            // stay in their list, even after "split off".
            simulator_.EditFaults(
                [&](Faults &faults) { faults.splitEveryReply = argument == "every"; });
            return "ok";
        }
        const std::optional<int> k = ParseCount(argument);
        if (arguments != 1 || !k || *k < 1)
            return usage("split K|every|off");
        simulator_.EditFaults([&](Faults &faults) { faults.splitReplies.push_back(*k); });
        return "ok";
    }
    if (command == "delay") {
        const std::optional<int> ms = ParseCount(argument);
        if (arguments != 1 || !ms)
            return usage("delay MS");
        simulator_.SetDelay(std::chrono::milliseconds(*ms));
        return "ok";
    }
    if (command == "burst") {
        const std::optional<int> n = ParseCount(argument);
        // The call sits last in the condition so that it runs only with a count of at least 1; if
        // it returns false, the usage text with the upper bound is the answer.
        if (arguments != 1 || !n || *n < 1 ||
            !simulator_.SendOversizedBurst(static_cast<std::size_t>(*n)))
            return usage("burst N (1..1048576)");
        return "ok";
    }
    if (command == "front")
        return FrontPanel(words);
    if (command == "load") {
        const std::optional<int> channel = ParseCount(argument);
        double ohms = 0.0;
        // Guards the steps that follow: words[2] exists only with two arguments, and channel may
        // be dereferenced only when it parsed.
        bool good = arguments == 2 && channel;
        if (good) {
            const std::string &text = words[2];
            const char *end = text.data() + text.size();
            const auto result = std::from_chars(text.data(), end, ohms);
            good = result.ec == std::errc() && result.ptr == end;
        }
        // The simulator has the last word on the channel number and the resistance; its refusal
        // gives the same usage text as a malformed number.
        if (!good || !simulator_.SetLoad(*channel, ohms))
            return usage("load 1|2 OHMS (> 0)");
        return "ok";
    }
    return "error: unknown command '" + command + "' (try help)";
}

// Gets the whole line's words, with "front" at index 0, so "front vset 1 5" has four words and
// "front output on" three. A wrong number of words or an unknown name falls through to the usage
// text at the end.
std::string ControlConsole::FrontPanel(const std::vector<std::string> &words)
{
    const std::string usage =
        "error: usage: front vset|iset 1|2 VALUE, front output on|off, front mode "
        "indep|parallel|series";
    const std::string what = words.size() >= 2 ? words[1] : std::string();
    if ((what == "vset" || what == "iset") && words.size() == 4) {
        const std::optional<int> channel = ParseCount(words[2]);
        const std::optional<long long> value = ParseThousandths(words[3]);
        // The channel is checked here, so the simulator is only ever asked about 1 or 2.
        if (!channel || (*channel != 1 && *channel != 2) || !value)
            return usage;
        // A well-formed value can still be refused by the simulator, and that gets its own message
        // instead of the usage text. The second argument is true for the current and false for the
        // voltage.
        if (!simulator_.SetSetpointAtPanel(*channel, what == "iset", *value))
            return "error: " + what + " " + words[2] + " cannot be set to " + words[3] +
                   " (beyond the limit, or it follows channel 1 in this mode)";
        return "ok";
    }
    if (what == "output" && words.size() == 3) {
        const std::optional<bool> on = OnOff(words[2]);
        if (!on)
            return usage;
        simulator_.SetOutputAtPanel(*on);
        return "ok";
    }
    if (what == "mode" && words.size() == 3) {
        const struct
        {
            const char *name;
            OutputMode mode;
        } modes[] = {{"indep", OutputMode::Independent},
                     {"parallel", OutputMode::Parallel},
                     {"series", OutputMode::Series}};
        // An unknown mode name leaves the loop without a match and ends at the usage text below.
        for (const auto &entry : modes) {
            if (words[2] == entry.name) {
                simulator_.SetModeAtPanel(entry.mode);
                return "ok";
            }
        }
    }
    return usage;
}

// Written by hand, apart from the tables in Execute, so a new command has to be added here as
// well.
std::string ControlConsole::HelpText()
{
    return "silent on|off, silent-after N, drop K, duplicate K, split K|every|off, delay MS,\n"
           "bad-status-mode on|off, bad-status-output on|off, short-status on|off,\n"
           "inject BYTES (escapes \\r \\n \\t \\s \\\\ \\xHH), burst N (1..1048576 bytes),\n"
           "load 1|2 OHMS, hangup, hangup-after N, clear, state, help;\n"
           "at the supply's own panel: front vset|iset 1|2 VALUE, front output on|off,\n"
           "front mode indep|parallel|series";
}

} // namespace psusim
