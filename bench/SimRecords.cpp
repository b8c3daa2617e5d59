// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/SimRecords.h"

#include "sim/EscapedText.h"

#include <sstream>

namespace {

// The rest of the line after n space-separated words, unescaped.
std::string TextAfterWords(const std::string &line, int n)
{
    // Holds the index where the next word starts. For "L 120 VOLT 5" and n = 2 it moves from 0 to
    // 2 to 6, leaving "VOLT 5" with its inner space.
    size_t at = 0;
    for (int i = 0; i < n && at != std::string::npos; ++i) {
        at = line.find(' ', at);
        if (at != std::string::npos)
            ++at;
    }
    if (at == std::string::npos || at > line.size())
        return std::string();
    // Text that does not unescape is returned as it came rather than lost.
    return psusim::UnescapeBytes(line.substr(at)).value_or(line.substr(at));
}

} // namespace

// from is the index of the first record wanted, so passing the number already read fetches just
// the newer ones. An empty result can also mean that Ask failed.
std::vector<SimLine> FetchLines(SimProcess &sim, size_t from)
{
    std::vector<SimLine> lines;
    for (const std::string &answer : sim.Ask("lines " + std::to_string(from))) {
        if (answer.rfind("L ", 0) != 0)
            continue;
        SimLine line;
        std::istringstream(answer.substr(2)) >> line.atNs;
        line.text = TextAfterWords(answer, 2);
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<SimReply> FetchReplies(SimProcess &sim, size_t from)
{
    std::vector<SimReply> replies;
    for (const std::string &answer : sim.Ask("replies " + std::to_string(from))) {
        if (answer.rfind("R ", 0) != 0)
            continue;
        SimReply reply;
        std::istringstream(answer.substr(2)) >> reply.number >> reply.kind >> reply.firstNs >>
            reply.lastNs;
        // Five words come before the text: the R tag, number, kind and the two times. The text is
        // cut from the line because >> would stop at its first space.
        reply.text = TextAfterWords(answer, 5);
        replies.push_back(std::move(reply));
    }
    return replies;
}

std::vector<std::string> FetchRefused(SimProcess &sim)
{
    std::vector<std::string> refused;
    for (const std::string &answer : sim.Ask("refused")) {
        if (answer.rfind("X ", 0) == 0)
            refused.push_back(TextAfterWords(answer, 1));
    }
    return refused;
}

std::optional<SimValues> FetchValues(SimProcess &sim)
{
    const auto answer = sim.Ask("values");
    // A failed Ask returns no lines, so it ends here as nullopt.
    if (answer.size() != 1)
        return std::nullopt;
    SimValues values;
    int on = 0;
    std::istringstream in(answer[0]);
    if (!(in >> values.millivolts1 >> values.milliamps1 >> values.millivolts2 >>
          values.milliamps2 >> on))
        return std::nullopt;
    values.outputOn = on != 0;
    return values;
}
