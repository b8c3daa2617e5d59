// SPDX-License-Identifier: GPL-3.0-or-later
// Stop rules and counters through the real serial component against psusim: a current rule
// trips when psusim's load pushes the current across it (OUT0 on the wire, the notice, status
// panel 1, the log's event row after the crossing sample's row); a rule disarmed, or none, sends
// nothing; the counters hold the trapezoids of psusim's known current over the samples' times,
// and nothing across a switch-off; the monitor says each count and each arming.

#include "control/Init.h"
#include "control/MeasurementLog.h"
#include "control/SampleAssembly.h"
#include "control/SampleCsv.h"
#include "program/RuleMonitor.h"
#include "tests/support/SupplyRig.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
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

} // namespace
