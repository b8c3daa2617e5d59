// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/SampleAssembly.h"

#include "control/ControlState.h"

#include <utility>
#include <vector>

namespace {

constexpr unsigned kAllQuantities = (1u << kQuantities) - 1;

SampleSink gSink;
SampleWatch gWatch;
MissedCycleWatch gMissedWatch;
std::vector<std::pair<int, SampleSink>> gObservers;
int gNextObserver = 0;

bool Sampling()
{
    return gSink || gWatch || gMissedWatch || !gObservers.empty();
}

struct Assembly
{
    TSample sample;
    unsigned seen = 0;        // one bit per Quantity noted in this cycle
    uint64_t outputOnCount{}; // the switch-on the cycle's first reply belonged to
};
Assembly gAssembly;

// The cycle assembled so far ends without a sample; a cycle begun before the latest switch-on
// (or never begun) is none of the rules' business.
void DropCycle(bool begun)
{
    const bool missed = begun && gAssembly.outputOnCount == ControlState.OutputOnCount;
    gAssembly = Assembly();
    if (!missed)
        return;
    // Copied: it may replace itself.
    const MissedCycleWatch watch = gMissedWatch;
    if (watch)
        watch();
}

} // namespace

void SetSampleSink(SampleSink sink)
{
    gSink = std::move(sink);
    gAssembly = Assembly();
}

void SetSampleWatch(SampleWatch watch)
{
    gWatch = std::move(watch);
    if (!Sampling())
        gAssembly = Assembly();
}

void SetMissedCycleWatch(MissedCycleWatch watch)
{
    gMissedWatch = std::move(watch);
    if (!Sampling())
        gAssembly = Assembly();
}

void EndCycleWithoutSample()
{
    // The watch ends a chain that has read nothing for longer than a cycle: a cycle's readings
    // are missing whether or not its first replies were noted (a chain restarted and stalled
    // again before any reply reads nothing either).
    gAssembly.outputOnCount = ControlState.OutputOnCount;
    DropCycle(ControlState.OutputOn);
}

int AddSampleObserver(SampleSink observer)
{
    gObservers.emplace_back(++gNextObserver, std::move(observer));
    return gNextObserver;
}

void RemoveSampleObserver(int id)
{
    for (auto it = gObservers.begin(); it != gObservers.end(); ++it) {
        if (it->first == id) {
            gObservers.erase(it);
            break;
        }
    }
    if (!Sampling())
        gAssembly = Assembly();
}

void NoteMonitorReply(const QueryStep &step, unsigned count, const std::string &bytes)
{
    // A chunk without the final CR completes no reply: its count is still the previous one's.
    if (!Sampling() || bytes.empty() || bytes.back() != '\r')
        return;
    if (count == 1) {
        // A cycle still assembling never got to its status reply.
        DropCycle(gAssembly.seen != 0);
        // The first reply of the cycle answers the first query after the count restarted.
        gAssembly.sample.firstQuery = static_cast<uint64_t>(ControlState.ReplyBase + 1);
        gAssembly.outputOnCount = ControlState.OutputOnCount;
    }
    const std::string text = bytes.size() >= 2 ? bytes.substr(0, bytes.size() - 2) : "";
    switch (step.feeds) {
    case ReplyFeeds::Field: {
        const auto q = static_cast<size_t>(QuantityOf(step.field));
        gAssembly.sample.values[q] = SampleValue(text);
        gAssembly.seen |= 1u << q;
        break;
    }
    case ReplyFeeds::Status: {
        if (gAssembly.seen != kAllQuantities) {
            DropCycle(true);
            return;
        }
        Assembly done = std::move(gAssembly);
        gAssembly = Assembly();
        done.sample.monotonic = std::chrono::steady_clock::now();
        done.sample.wall = std::chrono::system_clock::now();
        done.sample.mode = SampleMode(bytes);
        done.sample.output = SampleOutput(bytes);
        // Copied: either may replace itself or the other.
        const SampleWatch watch = gWatch;
        const SampleSink sink = gSink;
        const auto observers = gObservers;
        if (watch)
            watch(done.sample);
        if (sink)
            sink(done.sample);
        for (const auto &observer : observers)
            observer.second(done.sample);
        break;
    }
    default: break;
    }
}
