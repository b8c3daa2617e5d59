// SPDX-License-Identifier: GPL-3.0-or-later
// psu_bench_sim: psusim in a process of its own, so that the panel's CPU figures are the panel's
// alone, with the simulator's records readable over stdin/stdout. Takes psusim's arguments,
// prints the slave path first, then answers each stdin line with lines ending in a lone ".".
// Timestamps are nanoseconds of CLOCK_MONOTONIC, which the panel's process shares.
//
//   lines [FROM]      L <ns> <text>                      every command line received
//   replies [FROM]    R <number> <kind> <firstNs> <lastNs> <text>   every transmission
//   refused           X <text>                           lines answered by nothing
//   values            <mV1> <mA1> <mV2> <mA2> <output 0|1>
//   output on|off     switches the supply's output
//   setpoints MV1 MA1 MV2 MA2
//   anything else     psusim's control console (silent on, state, ...)

#include "sim/CommandLine.h"
#include "sim/ControlConsole.h"
#include "sim/EscapedText.h"
#include "sim/Simulator.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

long long Ns(std::chrono::steady_clock::time_point t)
{
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
}

const char *KindName(psusim::SentReply::Kind kind)
{
    switch (kind) {
    case psusim::SentReply::Kind::Reply: return "reply";
    case psusim::SentReply::Kind::Duplicate: return "duplicate";
    case psusim::SentReply::Kind::Injected: return "injected";
    case psusim::SentReply::Kind::Burst: return "burst";
    }
    return "?";
}

std::string Answer(psusim::Simulator &sim, psusim::ControlConsole &console, const std::string &line)
{
    std::istringstream words(line);
    std::string command;
    words >> command;
    size_t from = 0;
    std::ostringstream out;
    if (command == "lines") {
        words >> from;
        const auto lines = sim.ReceivedLinesTimed();
        for (size_t i = from; i < lines.size(); ++i)
            out << "L " << Ns(lines[i].at) << ' ' << psusim::EscapeBytes(lines[i].text) << '\n';
    } else if (command == "replies") {
        words >> from;
        const auto replies = sim.SentReplies();
        for (size_t i = from; i < replies.size(); ++i) {
            const psusim::SentReply &r = replies[i];
            out << "R " << r.number << ' ' << KindName(r.kind) << ' ' << Ns(r.firstByte) << ' '
                << Ns(r.lastByte) << ' ' << psusim::EscapeBytes(r.text) << '\n';
        }
    } else if (command == "refused") {
        for (const std::string &text : sim.RefusedLines())
            out << "X " << psusim::EscapeBytes(text) << '\n';
    } else if (command == "values") {
        const psusim::SupplyState state = sim.State();
        out << state.channels[0].millivolts << ' ' << state.channels[0].milliamps << ' '
            << state.channels[1].millivolts << ' ' << state.channels[1].milliamps << ' '
            << (state.outputOn ? 1 : 0) << '\n';
    } else if (command == "output") {
        std::string how;
        words >> how;
        psusim::SupplyState state = sim.State();
        state.outputOn = how == "on";
        sim.SetState(state);
        out << "ok\n";
    } else if (command == "setpoints") {
        psusim::SupplyState state = sim.State();
        words >> state.channels[0].millivolts >> state.channels[0].milliamps >>
            state.channels[1].millivolts >> state.channels[1].milliamps;
        sim.SetState(state);
        out << "ok\n";
    } else {
        out << console.Execute(line) << '\n';
    }
    out << ".\n";
    return out.str();
}

} // namespace

int main(int argc, char **argv)
{
    const psusim::CommandLine commandLine =
        psusim::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!commandLine.error.empty() || commandLine.help) {
        std::cerr << "psu_bench_sim: " << commandLine.error << "\n" << psusim::UsageText();
        return 2;
    }
    psusim::Simulator sim(commandLine.options);
    std::string error;
    if (!sim.Start(&error)) {
        std::cerr << "psu_bench_sim: " << error << "\n";
        return 1;
    }
    std::cout << sim.SlavePath() << std::endl;
    psusim::ControlConsole console(sim);
    // Ends when stdin closes: the bench that started it is done.
    for (std::string line; std::getline(std::cin, line);) {
        if (line == "quit")
            break;
        std::cout << Answer(sim, console, line) << std::flush;
    }
    sim.Stop();
    return 0;
}
