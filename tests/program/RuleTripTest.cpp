// SPDX-License-Identifier: GPL-3.0-or-later
// Stop rules and counters through the real serial component against psusim: a current rule
// trips when psusim's load pushes the current across it (OUT0 on the wire, the notice, status
// panel 1, the log's event row after the crossing sample's row); a rule disarmed, or none, sends
// nothing; the counters hold the trapezoids of psusim's known current over the samples' times,
// and nothing across a switch-off; the monitor says each count and each arming. A reading that
// psusim's garbled replies or lost status replies keep from the samples does not keep a rule
// from stopping, and a failure inside a trip still switches the output off.

#include "control/Init.h"
#include "control/MeasurementLog.h"
#include "control/SampleAssembly.h"
#include "control/SampleCsv.h"
#include "program/RuleMonitor.h"
#include "tests/support/OnQuery.h"
#include "tests/support/SupplyRig.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class RuleTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Channel 1 at 12 V limited to 1 A into 10 ohm: 10 V, 1 A; channel 2 5 V, 0.5 A.
        rig.SetConstantCurrentState();
        QString reason;
        ASSERT_TRUE(rig.Open(&reason)) << reason.toStdString();
        SupplyRig::ActAsLinked();
        ControlState.ModelIndex = 1;
        ControlState.TrackCommand = "TRACK0";
        // As the windows' sink does: every sample into the log, with what the monitor (the
        // watch, called before the sink) has counted up to it.
        SetSampleSink([this](const TSample &sample) {
            samples.push_back(sample);
            counts.push_back(monitor->Counters().Counts());
            log.Append(sample, counts.back());
        });
        monitor = std::make_unique<TRuleMonitor>();
        QObject::connect(monitor.get(), &TRuleMonitor::Tripped,
                         [this](const TTrip &trip) { trips.push_back(trip); });
    }
    void TearDown() override
    {
        SetSampleSink(nullptr);
        monitor.reset();
        log.Close();
    }

    void SwitchOn()
    {
        const size_t before = rig.CountLines("OUT1");
        SupplyRig::Handle([] { SwitchOutput(true); });
        ASSERT_TRUE(SupplyRig::WaitUntil([&] { return rig.CountLines("OUT1") > before; }));
    }
    bool WaitForSamples(size_t n)
    {
        return SupplyRig::WaitUntil([&] { return samples.size() >= n; }, 60000);
    }

    SupplyRig rig;
    TMeasurementLog log;
    std::unique_ptr<TRuleMonitor> monitor;
    std::vector<TSample> samples;
    std::vector<TCounts> counts; // at each sample
    std::vector<TTrip> trips;
};

TEST_F(RuleTrip, CurrentRuleTripsWhenTheLoadPushesTheCurrentBelowIt)
{
    const std::string path = rig.config.filePath("log.csv").toStdString();
    std::string reason;
    ASSERT_TRUE(log.Open(path, {}, &reason)) << reason;
    monitor->SetEventLog(&log);
    const TStopRule rule{1, RuleKind::CurrentBelow, 0.5, 2};
    monitor->Arm({rule});
    SwitchOn();
    ASSERT_TRUE(WaitForSamples(2));
    EXPECT_EQ(samples[1].Value(Quantity::IOut1), 1.0);
    EXPECT_EQ(rig.CountLines("OUT0"), 0u);
    EXPECT_FALSE(monitor->Notice());

    // 12 V into 100 ohm: 0.12 A, below the rule's 0.5 A.
    ASSERT_TRUE(rig.sim.SetLoad(1, 100.0));
    ASSERT_TRUE(rig.WaitForLine("OUT0", 60000));
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return !ControlState.OutputOn; }));
    ASSERT_EQ(trips.size(), 1u);
    const TTrip trip = trips[0];
    EXPECT_EQ(trip.rule, rule);
    EXPECT_EQ(trip.reading, 0.12);

    // The trip came with the second sample in a row below the limit, and no later.
    size_t below = 0;
    while (below < samples.size() && samples[below].Value(Quantity::IOut1) != 0.12)
        ++below;
    ASSERT_LT(below + 1, samples.size());
    EXPECT_EQ(trip.monotonic, samples[below + 1].monotonic);
    EXPECT_EQ(trip.wall, samples[below + 1].wall);
    for (size_t k = 0; k < below; ++k)
        EXPECT_GE(samples[k].Value(Quantity::IOut1), 0.5) << "sample " << k;

    const std::string text = TripText(trip);
    EXPECT_EQ(text.rfind("Stopped: CH1 current 0.120 A below 0.500 A for 2 samples, ", 0), 0u)
        << text;
    ASSERT_TRUE(monitor->Notice());
    EXPECT_EQ(monitor->NoticeText(), text);
    EXPECT_EQ(rig.panel.StatusText(StatusPanel::Panel1), text);
    EXPECT_EQ(rig.panel.outputCaption, "OFF");
    // One switch-off, as the output button's.
    SupplyRig::Serve(3000);
    EXPECT_EQ(rig.CountLines("OUT0"), 1u);
    EXPECT_EQ(trips.size(), 1u);

    // The event row follows the row of the sample that tripped.
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return log.RowsWritten() == samples.size() + 1; }));
    log.Close();
    std::string expected = CsvLogHeader();
    for (size_t k = 0; k < samples.size(); ++k) {
        expected += CsvLogRow(samples[k], counts[k], samples[0].monotonic);
        if (k == below + 1)
            expected += CsvEventRow(trip.wall, trip.monotonic, samples[0].monotonic, text);
    }
    EXPECT_EQ(ReadFile(path), expected);
    // The counters' columns are filled in.
    EXPECT_EQ(counts[0][0].ampereHours, 0.0);
    EXPECT_GT(*counts.back()[0].ampereHours, 0.0);

    // The notice stays until acknowledged.
    bool acknowledged = false;
    QObject::connect(monitor.get(), &TRuleMonitor::Acknowledged, [&] { acknowledged = true; });
    monitor->Acknowledge();
    EXPECT_TRUE(acknowledged);
    EXPECT_FALSE(monitor->Notice());
    EXPECT_EQ(monitor->NoticeText(), "");
}

TEST_F(RuleTrip, ARuleDisarmedSendsNothing)
{
    monitor->Arm({{1, RuleKind::CurrentBelow, 0.5, 1}});
    monitor->DisarmAll();
    SwitchOn();
    ASSERT_TRUE(rig.sim.SetLoad(1, 100.0));
    ASSERT_TRUE(SupplyRig::WaitUntil(
        [&] {
            size_t low = 0;
            for (const TSample &sample : samples)
                low += sample.Value(Quantity::IOut1) == 0.12 ? 1 : 0;
            return low >= 2;
        },
        60000));
    EXPECT_EQ(rig.CountLines("OUT0"), 0u);
    EXPECT_TRUE(ControlState.OutputOn);
    EXPECT_TRUE(trips.empty());
    EXPECT_FALSE(monitor->Notice());
    EXPECT_EQ(rig.panel.StatusText(StatusPanel::Panel1), "");
}

// The monitor says each change of its counters, a sample's count before the sink has the
// sample, and each change of what is armed.
TEST_F(RuleTrip, SaysEachCountAndEachArming)
{
    std::vector<size_t> sinkHad; // samples the sink had at each change of the counters
    std::vector<double> charge;  // CH1 Ah then
    QObject::connect(monitor.get(), &TRuleMonitor::CountersChanged, [&] {
        sinkHad.push_back(samples.size());
        charge.push_back(monitor->Counters().Of(1).AmpereHours());
    });
    size_t armings = 0;
    QObject::connect(monitor.get(), &TRuleMonitor::ArmedChanged, [&] { ++armings; });
    monitor->Arm({{1, RuleKind::CurrentAbove, 5.0, 1}});
    EXPECT_EQ(armings, 1u);
    SwitchOn();
    ASSERT_TRUE(WaitForSamples(3));
    SupplyRig::Handle([] { SwitchOutput(false); });
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return rig.CountLines("OUT0") == 1; }));
    const size_t n = samples.size();
    ASSERT_EQ(sinkHad.size(), n);
    for (size_t k = 0; k < n; ++k) {
        EXPECT_EQ(sinkHad[k], k) << "sample " << k;
        EXPECT_EQ(charge[k], counts[k][0].ampereHours) << "sample " << k;
    }
    EXPECT_GT(charge.back(), 0.0);
    monitor->ResetCounters(1);
    ASSERT_EQ(charge.size(), n + 1);
    EXPECT_EQ(charge.back(), 0.0);
    monitor->DisarmAll();
    EXPECT_EQ(armings, 2u);
    EXPECT_TRUE(trips.empty());
}

// Rules on what the monitor counts and times, against psusim's steady readings: each trips on
// the first sample that reaches its limit, once.
struct CountedRuleRow
{
    const char *name;
    TStopRule rule;
};

class CountedRuleTrip : public RuleTrip, public ::testing::WithParamInterface<CountedRuleRow>
{
};

// clang-format off
const CountedRuleRow kCountedRuleRows[] = {
    // 1 A on channel 1: 0.002 Ah after 7.2 s.
    {"chargeReached", {1, RuleKind::ChargeReached, 0.002, 1}},
    // 5 V x 0.5 A on channel 2: 0.005 Wh after 7.2 s.
    {"energyReached", {2, RuleKind::EnergyReached, 0.005, 1}},
    {"timeOnReached", {1, RuleKind::TimeOn, 5.0, 1}},
    // 10 V x 1 A on channel 1, over 9.5 W in every sample.
    {"powerAbove", {1, RuleKind::PowerAbove, 9.5, 2}},
};
// clang-format on

TEST_P(CountedRuleTrip, TripsOnTheFirstSampleThatReachesTheLimit)
{
    const TStopRule rule = GetParam().rule;
    monitor->Arm({rule});
    SwitchOn();
    const auto on = ControlState.OutputOnSince;
    ASSERT_TRUE(rig.WaitForLine("OUT0", 60000));
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return !ControlState.OutputOn; }));
    ASSERT_EQ(trips.size(), 1u);
    const TTrip &trip = trips[0];
    EXPECT_EQ(trip.rule, rule);
    size_t at = 0;
    while (at < samples.size() && samples[at].monotonic != trip.monotonic)
        ++at;
    ASSERT_LT(at, samples.size());
    EXPECT_EQ(at + 1, samples.size()) << "samples went on after the trip";
    const auto reading = [&](size_t k) {
        return RuleReading(rule, samples[k], counts[k],
                           std::chrono::duration<double>(samples[k].monotonic - on).count());
    };
    ASSERT_TRUE(reading(at));
    EXPECT_EQ(trip.reading, *reading(at));
    EXPECT_TRUE(RuleCrossed(rule, trip.reading));
    // The run of crossing samples it needed, and none before it.
    const size_t run = static_cast<size_t>(rule.samples);
    ASSERT_GE(at + 1, run);
    for (size_t k = 0; k + run <= at; ++k)
        EXPECT_FALSE(RuleCrossed(rule, *reading(k))) << "sample " << k;
    EXPECT_EQ(monitor->NoticeText(), TripText(trip));
    EXPECT_EQ(rig.panel.StatusText(StatusPanel::Panel1), TripText(trip));
    SupplyRig::Serve(3000);
    EXPECT_EQ(rig.CountLines("OUT0"), 1u);
    EXPECT_EQ(trips.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Rules, CountedRuleTrip, ::testing::ValuesIn(kCountedRuleRows),
                         [](const auto &info) { return std::string(info.param.name); });

// Expected charge and energy of a channel: the trapezoids of each pair of samples in a row
// within one stretch of output on, in the order the counter adds them.
struct Expected
{
    double ampereHours = 0;
    double wattHours = 0;
};
Expected Trapezoids(const std::vector<TSample> &samples, size_t from, size_t to, Quantity v,
                    Quantity i, Expected sum)
{
    for (size_t k = from + 1; k < to; ++k) {
        const double hours =
            std::chrono::duration<double>(samples[k].monotonic - samples[k - 1].monotonic).count() /
            3600;
        const double a = *samples[k - 1].Value(i), b = *samples[k].Value(i);
        sum.ampereHours += (a + b) / 2 * hours;
        const double p = *samples[k - 1].Value(v) * a, q = *samples[k].Value(v) * b;
        sum.wattHours += (p + q) / 2 * hours;
    }
    return sum;
}

TEST_F(RuleTrip, CountersHoldPsusimsKnownCurrentOverTheSamplesTimes)
{
    SwitchOn();
    ASSERT_TRUE(WaitForSamples(4));
    SupplyRig::Handle([] { SwitchOutput(false); });
    const size_t first = samples.size();
    SwitchOn();
    ASSERT_TRUE(WaitForSamples(first + 3));
    SupplyRig::Handle([] { SwitchOutput(false); });
    const size_t all = samples.size();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return rig.CountLines("OUT0") == 2; }));

    // psusim's currents and voltages throughout.
    for (const TSample &sample : samples) {
        ASSERT_EQ(sample.Value(Quantity::VOut1), 10.0);
        ASSERT_EQ(sample.Value(Quantity::IOut1), 1.0);
        ASSERT_EQ(sample.Value(Quantity::VOut2), 5.0);
        ASSERT_EQ(sample.Value(Quantity::IOut2), 0.5);
    }
    // The time between the two stretches is not counted.
    const Expected one =
        Trapezoids(samples, first, all, Quantity::VOut1, Quantity::IOut1,
                   Trapezoids(samples, 0, first, Quantity::VOut1, Quantity::IOut1, {}));
    const Expected two =
        Trapezoids(samples, first, all, Quantity::VOut2, Quantity::IOut2,
                   Trapezoids(samples, 0, first, Quantity::VOut2, Quantity::IOut2, {}));
    EXPECT_DOUBLE_EQ(monitor->Counters().Of(1).AmpereHours(), one.ampereHours);
    EXPECT_DOUBLE_EQ(monitor->Counters().Of(1).WattHours(), one.wattHours);
    EXPECT_DOUBLE_EQ(monitor->Counters().Of(2).AmpereHours(), two.ampereHours);
    EXPECT_DOUBLE_EQ(monitor->Counters().Of(2).WattHours(), two.wattHours);
    // At about 2.9 s a cycle, at least a few seconds of each ampere were counted.
    EXPECT_GT(one.ampereHours, 1.0 * 5 / 3600);
    // The sink finds the counters up to its sample; nothing added across the switch-off.
    EXPECT_EQ(counts.back()[0].ampereHours, monitor->Counters().Of(1).AmpereHours());
    EXPECT_EQ(counts.back()[1].wattHours, monitor->Counters().Of(2).WattHours());
    EXPECT_EQ(counts[first][0].ampereHours, counts[first - 1][0].ampereHours);
    EXPECT_GT(*counts[first - 1][0].ampereHours, *counts[first - 2][0].ampereHours);

    monitor->ResetCounters(1);
    EXPECT_EQ(monitor->Counters().Of(1).AmpereHours(), 0.0);
    EXPECT_DOUBLE_EQ(monitor->Counters().Of(2).AmpereHours(), two.ampereHours);
}

// Channel 1 at 12 V limited to 2 A into 10 ohm: 1.2 A, above the rules' 1 A.
psusim::SupplyState OverOneAmpere()
{
    psusim::SupplyState state = SupplyRig::ConstantCurrentState();
    state.channels[0] = {12000, 2000};
    return state;
}

// Every third cycle (or every cycle) a stray byte behind VOUT1's reply garbles IOUT1's: the
// readings there are missing, never crossing, and never what keeps a rule from acting.
struct GarbledRow
{
    const char *name;
    std::set<int> garbled; // cycles, from 1
    MissingReading onMissing;
    int missingFor; // in the notice; 0: the readings tripped it
};

void PrintTo(const GarbledRow &row, std::ostream *out)
{
    *out << row.name;
}

std::set<int> EveryThird()
{
    std::set<int> cycles;
    for (int k = 3; k <= 60; k += 3)
        cycles.insert(k);
    return cycles;
}

std::set<int> Every()
{
    std::set<int> cycles;
    for (int k = 1; k <= 60; ++k)
        cycles.insert(k);
    return cycles;
}

class GarbledCurrent : public RuleTrip, public ::testing::WithParamInterface<GarbledRow>
{
};

TEST_P(GarbledCurrent, TheRuleStillStops)
{
    const GarbledRow &row = GetParam();
    rig.sim.SetState(OverOneAmpere());
    TStopRule rule{1, RuleKind::CurrentAbove, 1.0, 3};
    rule.onMissing = row.onMissing;
    monitor->Arm({rule});
    OnQuery garble(rig.sim, "VOUT1?", row.garbled,
                   [](psusim::Simulator &sim) { sim.InjectBytes("\xff"); });
    SwitchOn();
    ASSERT_TRUE(rig.WaitForLine("OUT0", 90000)) << garble.acted << " garbled";
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return !ControlState.OutputOn; }));
    ASSERT_EQ(trips.size(), 1u);
    EXPECT_EQ(trips[0].rule, rule);
    EXPECT_EQ(trips[0].missingFor, row.missingFor);
    // The garbling reached the samples.
    size_t missing = 0;
    for (const TSample &sample : samples)
        missing += sample.Value(Quantity::IOut1) ? 0 : 1;
    EXPECT_GT(missing, 0u);
    const std::string text = TripText(trips[0]);
    EXPECT_EQ(monitor->NoticeText(), text);
    EXPECT_EQ(rig.panel.StatusText(StatusPanel::Panel1), text);
    if (row.missingFor > 0)
        EXPECT_EQ(text.rfind("Stopped: CH1 current above 1.000 A: no reading for 4 samples, ", 0),
                  0u)
            << text;
    else
        EXPECT_EQ(text.rfind("Stopped: CH1 current 1.200 A above 1.000 A for 3 samples, ", 0), 0u)
            << text;
}

// clang-format off
const GarbledRow kGarbledRows[] = {
    {"everyThirdCycleTripsOnTheReadings", EveryThird(), MissingReading::Stop, 0},
    {"everyThirdCycleTripsOnTheReadingsWhenSetToWarn", EveryThird(), MissingReading::Warn, 0},
    {"everyCycleStopsForTheMissingReading", Every(), MissingReading::Stop, 4},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Replies, GarbledCurrent, ::testing::ValuesIn(kGarbledRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RuleTrip, ARuleSetToWarnWarnsOfTheMissingReadingAndLeavesTheOutputOn)
{
    std::vector<TTrip> warnings;
    QObject::connect(monitor.get(), &TRuleMonitor::Warned,
                     [&](const TTrip &warning) { warnings.push_back(warning); });
    TStopRule rule{1, RuleKind::CurrentAbove, 1.0, 3};
    rule.onMissing = MissingReading::Warn;
    monitor->Arm({rule});
    OnQuery garble(rig.sim, "VOUT1?", Every(),
                   [](psusim::Simulator &sim) { sim.InjectBytes("\xff"); });
    SwitchOn();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return !warnings.empty(); }, 90000));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rule, rule);
    EXPECT_EQ(warnings[0].missingFor, 4);
    const std::string text = TripText(warnings[0]);
    EXPECT_EQ(text.rfind("Warning: CH1 current above 1.000 A: no reading for 4 samples, ", 0), 0u)
        << text;
    EXPECT_EQ(monitor->NoticeText(), text);
    EXPECT_EQ(rig.panel.StatusText(StatusPanel::Panel1), text);
    // A warning, no trip: it bars nothing a trip's notice bars.
    EXPECT_FALSE(monitor->Notice());
    ASSERT_TRUE(monitor->Warning());
    EXPECT_EQ(monitor->Warning()->missingFor, 4);
    // Nothing is switched, and the warning is not said again while the reading stays missing.
    const size_t seen = samples.size();
    ASSERT_TRUE(WaitForSamples(seen + 2));
    EXPECT_EQ(rig.CountLines("OUT0"), 0u);
    EXPECT_TRUE(ControlState.OutputOn);
    EXPECT_TRUE(trips.empty());
    EXPECT_EQ(warnings.size(), 1u);
    monitor->Acknowledge();
    EXPECT_FALSE(monitor->Warning());
    EXPECT_EQ(monitor->NoticeText(), "");
}

// Two cycles in a row whose status reply is lost (cut short: the watch ends them) leave no
// sample; a one-sample rule counts them as two samples without its reading, and stops.
TEST_F(RuleTrip, CyclesWhoseStatusReplyIsLostCountAsMissingReadings)
{
    const TStopRule rule{1, RuleKind::CurrentAbove, 1.0, 1};
    monitor->Arm({rule});
    const std::set<int> lost = {2, 3};
    // The reply to the next line, STATUS?, is dropped, and a stray start of one comes instead.
    OnQuery drop(rig.sim, "ISET2?", lost, [](psusim::Simulator &sim) {
        sim.EditFaults([](psusim::Faults &f) { f.dropReplies.push_back(1); });
    });
    OnQuery cut(rig.sim, "STATUS?", lost,
                [](psusim::Simulator &sim) { sim.InjectBytes("TRK:0,1 OUT"); });
    SwitchOn();
    ASSERT_TRUE(rig.WaitForLine("OUT0", 90000)) << cut.acted << " cut short";
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return !ControlState.OutputOn; }));
    EXPECT_EQ(cut.acted, 2);
    ASSERT_EQ(trips.size(), 1u);
    EXPECT_EQ(trips[0].rule, rule);
    EXPECT_EQ(trips[0].missingFor, 2);
    // One sample came before, none from the two lost cycles; every reading was below the limit.
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].Value(Quantity::IOut1), 1.0);
    EXPECT_EQ(monitor->NoticeText().rfind(
                  "Stopped: CH1 current above 1.000 A: no reading for 2 samples, ", 0),
              0u)
        << monitor->NoticeText();
    EXPECT_NE(ControlState.ProgressMode, pmCountdown);
    EXPECT_FALSE(rig.panel.messagesVisible);
}

// A panel whose status bar fails on a trip's notice, as any step of the trip may.
class FailingStatusPanel : public FakePanel
{
public:
    void SetStatusText(StatusPanel panel, const std::string &text) override
    {
        if (text.rfind("Stopped: ", 0) == 0)
            throw std::runtime_error("status bar failed");
        FakePanel::SetStatusText(panel, text);
    }
};

enum class FailingStep { StatusBar, TrippedHandler };

class FailingTrip : public RuleTrip, public ::testing::WithParamInterface<FailingStep>
{
};

TEST_P(FailingTrip, StillSwitchesOffAndLeavesTheRulesArmed)
{
    FailingStatusPanel failing;
    if (GetParam() == FailingStep::StatusBar)
        SetFrontPanel(&failing, &failing);
    else
        QObject::connect(monitor.get(), &TRuleMonitor::Tripped,
                         [](const TTrip &) { throw std::runtime_error("handler failed"); });
    // 1 A on channel 1: over the limit at the first sample.
    const TStopRule rule{1, RuleKind::CurrentAbove, 0.5, 1};
    monitor->Arm({rule});
    SwitchOn();
    ASSERT_TRUE(rig.WaitForLine("OUT0", 15000));
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return !ControlState.OutputOn; }));
    ASSERT_EQ(trips.size(), 1u);
    EXPECT_EQ(trips[0].rule, rule);
    EXPECT_EQ(monitor->Armed(), std::vector<TStopRule>{rule});

    // The rules still look: switched on again, the rule trips again.
    SwitchOn();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return rig.CountLines("OUT0") == 2; }, 15000));
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return !ControlState.OutputOn; }));
    EXPECT_EQ(trips.size(), 2u);
    SetFrontPanel(&rig.panel, &rig.panel);
}

INSTANTIATE_TEST_SUITE_P(Steps, FailingTrip,
                         ::testing::Values(FailingStep::StatusBar, FailingStep::TrippedHandler),
                         [](const auto &info) {
                             return std::string(info.param == FailingStep::StatusBar
                                                    ? "statusBar"
                                                    : "trippedHandler");
                         });

} // namespace
