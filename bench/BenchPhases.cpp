// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/BenchPhases.h"

#include "control/Init.h"

#include <QTimer>

#include <cmath>
#include <cstdio>

// Drives the panel through the stretches of the run and takes clock, CPU and memory readings
// around them; the figures are computed elsewhere. The functions share the rig and its recorder
// and must be called in order: RunPolling starts the polling and the recording, RunStorm clicks
// while both go on and then ends the recording, and RunCountdown brings the polling to its
// timeout.
LinksPhase RunLinks(int links)
{
    std::printf("links: %d with the output off\n", links);
    LinksPhase phase;
    phase.fromNs = MonotonicNs();
    const int64_t cpu = ProcessCpuNs();
    for (int i = 0; i < links; ++i) {
        BenchRig::Handle([] { LinkSupply(true); });
        BenchRig::Serve(200);
    }
    phase.toNs = MonotonicNs();
    phase.cpuShare = double(ProcessCpuNs() - cpu) / double(phase.toNs - phase.fromNs);
    return phase;
}

double RunIdleWaits(int waits)
{
    std::printf("idle waits: %d x WaitTicks(500)\n", waits);
    // The share is CPU time over wall time: 0.1 s used during 5 s of waits gives 0.02.
    const int64_t cpu = ProcessCpuNs(), wall = MonotonicNs();
    for (int i = 0; i < waits; ++i)
        BenchRig::Handle([] { WaitTicks(500); });
    return double(ProcessCpuNs() - cpu) / double(MonotonicNs() - wall);
}

std::optional<PollingPhase> RunPolling(BenchRig &rig, SimProcess &sim, ThreadLabels &labels,
                                       int cycles)
{
    std::printf("polling: link with the output on, then %d measured cycles\n", cycles);
    sim.Ask("output on");
    BenchRig::Handle([] { LinkSupply(true); });
    // The first cycle is waited for but not measured, which keeps the link and the start of the
    // worker out of the figures.
    if (!BenchRig::WaitUntil([&] { return rig.CyclesDone() >= 1; }, 15000))
        return std::nullopt;
    labels.Note("poll worker");
    // Room is made before the first memory reading, so that growing these vectors does not pass
    // for growth of the panel: 26 cycles reserve 26 * 16 + 64 = 480 showings.
    rig.panel.shown.reserve(size_t(cycles) * 16 + 64);
    rig.restarts.reserve(size_t(cycles) + 8);
    PollingPhase phase;
    phase.cyclesFrom = rig.CyclesDone();
    phase.rssFromKiB = ResidentKiB();
    phase.threadsFrom = ThreadCpuTimes();
    rig.panel.recording = true;
    rig.recordRestarts = true;
    phase.fromNs = MonotonicNs();
    const int64_t cpu = ProcessCpuNs();
    // The result is not needed: after 5 s per cycle the phase ends anyway, and cyclesMeasured
    // holds the number really done, which may be smaller.
    BenchRig::WaitUntil([&] { return rig.CyclesDone() >= phase.cyclesFrom + cycles; },
                        cycles * 5000, 250);
    phase.toNs = MonotonicNs();
    phase.cpuShare = double(ProcessCpuNs() - cpu) / double(phase.toNs - phase.fromNs);
    phase.threadsTo = ThreadCpuTimes();
    phase.rssToKiB = ResidentKiB();
    phase.cyclesMeasured = rig.CyclesDone() - phase.cyclesFrom;
    rig.recordRestarts = false;
    for (const auto &s : rig.panel.shown)
        phase.shown.push_back({ToNs(s.at), s.text});
    // Emptied with recording still on, so the storm's list starts afresh.
    rig.panel.shown.clear();
    return phase;
}

StormPhase RunStorm(BenchRig &rig, SimProcess &sim, int seconds, bool keepClickedTexts)
{
    std::printf("storm: UpDown1 up every 10 ms for %d s\n", seconds);
    StormPhase phase;
    QTimer storm;
    storm.setTimerType(Qt::PreciseTimer);
    storm.setInterval(10);
    QObject::connect(&storm, &QTimer::timeout, [&] {
        ++phase.clicks;
        BenchRig::Handle([] { StepSetpoint(Field::Edit5, true); });
        if (keepClickedTexts)
            phase.clickedTexts.emplace_back(MonotonicNs(), rig.panel.FieldText(Field::Edit5));
    });
    phase.fromNs = MonotonicNs();
    storm.start();
    BenchRig::Serve(seconds * 1000);
    storm.stop();
    phase.lastClickNs = MonotonicNs();
    phase.lastClicked = rig.panel.FieldText(Field::Edit5);
    // "12.345" becomes 12345. Rounding matters, since the product can fall just below the whole
    // number and a plain cast would lose a millivolt.
    const int wantedMv = int(std::lround(std::stod(phase.lastClicked) * 1000));
    // Asks the simulator, not the field: the field may show the clicked value before the supply
    // has it.
    phase.reached = BenchRig::WaitUntil(
        [&] {
            const auto values = FetchValues(sim);
            return values && values->millivolts1 == wantedMv;
        },
        8000, 250);
    BenchRig::Serve(3500); // one more cycle, so the field shows the supply's value again
    phase.toNs = MonotonicNs();
    phase.simValues = FetchValues(sim);
    phase.fieldAfter = rig.panel.FieldText(Field::Edit5);
    phase.shown = rig.panel.shown;
    rig.panel.recording = false;
    return phase;
}

bool RunCountdown(BenchRig &rig, SimProcess &sim)
{
    std::printf("countdown: output off and on, then the supply falls silent\n");
    BenchRig::Handle([] { ToggleOutput(); });
    // The old worker must be gone before the output goes on again, so that the next cycle counted
    // comes from the new polling.
    BenchRig::WaitUntil([] { return !PollWorkerAlive(); }, 5000);
    BenchRig::Handle([] { ToggleOutput(); });
    const uint64_t cyclesBefore = rig.CyclesDone();
    // One full cycle first, so the silence falls into polling that works.
    BenchRig::WaitUntil([&] { return rig.CyclesDone() > cyclesBefore; }, 8000);
    sim.Ask("silent on");
    const bool ran = BenchRig::WaitUntil([&] { return rig.panel.messagesShows > 0; }, 20000, 250);
    // Sent whether or not the countdown appeared, so the simulator is answering again when the
    // phase ends.
    sim.Ask("silent off");
    BenchRig::WaitUntil([] { return !PollWorkerAlive(); }, 5000);
    return ran;
}
