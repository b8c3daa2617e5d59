// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ScriptedSupply.h"

#include "control/Init.h"

#include <algorithm>

// Plays the supply by polling. Every 2 ms the timer runs Serve, which matches new lines of the
// WireCapture against scripts_, queues the replies with a due time, and hands over those that have
// come due. The constructor only loads default replies; nothing is answered until Start.
// seenLines_ is an index into wire_.Lines(), so after the wire is cleared Start must run again to
// bring the two back in step.
ScriptedSupply::ScriptedSupply(WireCapture &wire) : wire_(wire)
{
    SetReplies("*IDN?", {"PSU DUAL 30V V2.1"});
    SetReplies("VSET1?", {"12.000"});
    SetReplies("VSET2?", {"5.000"});
    SetReplies("ISET1?", {"1.000"});
    SetReplies("ISET2?", {"0.500"});
    SetReplies("VOUT1?", {"11.998"});
    SetReplies("IOUT1?", {"0.102"});
    SetReplies("VOUT2?", {"4.999"});
    SetReplies("IOUT2?", {"0.051"});
    SetReplies("STATUS?", {Status("01", '0')});
    timer_.setInterval(2);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Serve(); });
}

void ScriptedSupply::Start()
{
    seenLines_ = wire_.Lines().size();
    timer_.start();
}

void ScriptedSupply::Stop()
{
    timer_.stop();
    pending_.clear();
}

// A new Script begins at next = 0, so scripting a query again starts from its first text even when
// earlier ones were used up.
void ScriptedSupply::SetReplies(const std::string &query, std::vector<std::string> texts)
{
    scripts_[query] = Script{std::move(texts), 0};
}

// Status("01", '0') gives "TRK:0,1 OUT=0". code must hold at least two characters.
std::string ScriptedSupply::Status(const char *code, char output)
{
    return std::string("TRK:") + code[0] + "," + code[1] + " OUT=" + output;
}

void ScriptedSupply::Serve()
{
    // Routing a reply can run nested waits that serve this timer again: every step below leaves
    // the bookkeeping consistent before it calls out.
    const std::vector<std::string> lines = wire_.Lines();
    while (seenLines_ < lines.size()) {
        // The index moves on before the hook runs, so a nested Serve takes the next line and does
        // not answer this one twice.
        const std::string line = lines[seenLines_++];
        if (hook_)
            hook_(line);
        auto it = scripts_.find(line);
        if (it == scripts_.end() || it->second.texts.empty())
            continue;
        Script &script = it->second;
        // With two texts, next = 0 and 1 pick them in turn, and from 2 on the index is held at 1.
        const std::string &text = script.texts[std::min(script.next, script.texts.size() - 1)];
        ++script.next;
        pending_.push_back({std::chrono::steady_clock::now() + latency_, Chunk(text)});
    }
    // Replies leave in queue order: one queued after the latency was shortened still waits for
    // those ahead of it.
    while (!pending_.empty() && pending_.front().due <= std::chrono::steady_clock::now()) {
        const std::string bytes = pending_.front().bytes;
        const auto arrived = pending_.front().due;
        pending_.pop_front();
        ++repliesSent_;
        RunHandler([&bytes, arrived] {
            comm1ReceiveData(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(),
                             arrived);
        });
    }
}
