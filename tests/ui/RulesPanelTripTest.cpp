// SPDX-License-Identifier: GPL-3.0-or-later
// The rules panel against psusim through the real serial component: a rule armed in the panel
// trips when psusim's load pushes the current below it, and the panel shows the latched notice
// until Acknowledge; the counters it shows follow every sample, and Reset clears one channel. A
// rule set in the panel to warn on missing readings shows its warning there, the output left on.

#include "control/Init.h"
#include "control/SampleAssembly.h"
#include "program/RuleMonitor.h"
#include "tests/support/OnQuery.h"
#include "tests/support/SupplyRig.h"
#include "tests/ui/WindowsFixture.h"
#include "ui/RulesPanel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

QString Count(double value, const char *unit)
{
    return QString::number(value, 'f', 3) + " " + unit;
}

class RulesPanelTrip : public ::testing::Test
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
        monitor = std::make_unique<TRuleMonitor>();
        panel = std::make_unique<TRulesPanel>(*monitor);
        // After the monitor (the watch) has counted it: what the panel shows at each sample.
        SetSampleSink([this](const TSample &sample) {
            samples.push_back(sample);
            shown.push_back({Label("RulesCh1Ah"), Label("RulesCh1Wh"), Label("RulesCh2Ah"),
                             Label("RulesCh2Wh")});
            const TChargeCounters &c = monitor->Counters();
            counted.push_back({Count(c.Of(1).AmpereHours(), "Ah"), Count(c.Of(1).WattHours(), "Wh"),
                               Count(c.Of(2).AmpereHours(), "Ah"),
                               Count(c.Of(2).WattHours(), "Wh")});
        });
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }
    void TearDown() override
    {
        SetSampleSink(nullptr);
        panel.reset();
        monitor.reset();
    }

    QString Label(const char *name) { return Named<QLabel>(*panel, name).text(); }
    QWidget &Notice() { return Named<QWidget>(*panel, "RulesNotice"); }
    void Click(const char *name)
    {
        QTest::mouseClick(&Named<QPushButton>(*panel, name), Qt::LeftButton);
    }
    void SwitchOn()
    {
        SupplyRig::Handle([] { SwitchOutput(true); });
        ASSERT_TRUE(rig.WaitForLine("OUT1"));
    }
    bool WaitForSamples(size_t n)
    {
        return SupplyRig::WaitUntil([&] { return samples.size() >= n; }, 60000);
    }

    SupplyRig rig;
    std::unique_ptr<TRuleMonitor> monitor;
    std::unique_ptr<TRulesPanel> panel;
    std::vector<TSample> samples;
    std::vector<QStringList> shown, counted; // CH1 Ah, CH1 Wh, CH2 Ah, CH2 Wh at each sample
};

TEST_F(RulesPanelTrip, ATripShowsItsNoticeUntilAcknowledgedAndTheCountersFollowEverySample)
{
    Named<QPushButton>(*panel, "RulesAdd").click();
    auto &table = Named<QTableWidget>(*panel, "RulesTable");
    static_cast<QComboBox *>(table.cellWidget(0, 1))->setCurrentText("current below");
    QTest::keyClicks(static_cast<QLineEdit *>(table.cellWidget(0, 2)), "0.5");
    auto *samplesEdit = static_cast<QLineEdit *>(table.cellWidget(0, 4));
    samplesEdit->selectAll();
    QTest::keyClicks(samplesEdit, "2");
    Click("RulesArm");
    const TStopRule rule{1, RuleKind::CurrentBelow, 0.5, 2};
    ASSERT_EQ(monitor->Armed(), std::vector<TStopRule>{rule});
    EXPECT_EQ(Label("RulesCh1Ah"), "0.000 Ah");
    EXPECT_EQ(Label("RulesCh2Wh"), "0.000 Wh");

    SwitchOn();
    // Long enough at 1 A and 2.5 W for every counter to show more than nothing.
    ASSERT_TRUE(WaitForSamples(5));
    EXPECT_FALSE(Notice().isVisible());
    EXPECT_EQ(rig.CountLines("OUT0"), 0u);
    // 12 V into 100 ohm: 0.12 A, below the rule's 0.5 A.
    ASSERT_TRUE(rig.sim.SetLoad(1, 100.0));
    ASSERT_TRUE(rig.WaitForLine("OUT0", 60000));
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return Notice().isVisible(); }));
    const QString notice = Label("RulesNoticeText");
    EXPECT_EQ(notice.toStdString(), monitor->NoticeText());
    EXPECT_TRUE(notice.startsWith("Stopped: CH1 current 0.120 A below 0.500 A for 2 samples, "))
        << notice.toStdString();
    // Still armed: the rules end a test, they are not used up by it.
    EXPECT_EQ(Label("RulesArmed"), "Armed: 1 rule");

    // The counters as they stood at each sample, shown at that sample.
    ASSERT_EQ(shown.size(), samples.size());
    for (size_t k = 0; k < shown.size(); ++k)
        EXPECT_EQ(shown[k], counted[k]) << "sample " << k;
    for (const QString &text : shown.back())
        EXPECT_FALSE(text.startsWith("0.000")) << text.toStdString();

    // The notice stays until acknowledged.
    SupplyRig::Serve(3000);
    EXPECT_TRUE(Notice().isVisible());
    EXPECT_EQ(Label("RulesNoticeText"), notice);
    Click("RulesAcknowledge");
    EXPECT_FALSE(Notice().isVisible());
    EXPECT_FALSE(monitor->Notice());

    // Reset clears the channel it belongs to, and the other stays.
    const QStringList before = shown.back();
    Click("RulesResetCh1");
    EXPECT_EQ(Label("RulesCh1Ah"), "0.000 Ah");
    EXPECT_EQ(Label("RulesCh1Wh"), "0.000 Wh");
    EXPECT_EQ(monitor->Counters().Of(1).AmpereHours(), 0.0);
    EXPECT_EQ(Label("RulesCh2Ah"), before[2]);
    EXPECT_EQ(Label("RulesCh2Wh"), before[3]);
    Click("RulesResetCh2");
    EXPECT_EQ(Label("RulesCh2Ah"), "0.000 Ah");
    EXPECT_EQ(Label("RulesCh2Wh"), "0.000 Wh");
    EXPECT_EQ(monitor->Counters().Of(2).WattHours(), 0.0);
}

TEST_F(RulesPanelTrip, ARuleSetToWarnShowsItsWarningWhenTheReadingGoesMissing)
{
    Named<QPushButton>(*panel, "RulesAdd").click();
    auto &table = Named<QTableWidget>(*panel, "RulesTable");
    QTest::keyClicks(static_cast<QLineEdit *>(table.cellWidget(0, 2)), "2");
    static_cast<QComboBox *>(table.cellWidget(0, 5))->setCurrentText("Warn");
    Click("RulesArm");
    ASSERT_EQ(monitor->Armed().size(), 1u);
    ASSERT_EQ(monitor->Armed()[0].onMissing, MissingReading::Warn);

    // A stray byte behind every VOUT1 reply garbles the IOUT1 reply after it.
    std::set<int> every;
    for (int k = 1; k <= 60; ++k)
        every.insert(k);
    OnQuery garble(rig.sim, "VOUT1?", every,
                   [](psusim::Simulator &sim) { sim.InjectBytes("\xff"); });
    SwitchOn();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return Notice().isVisible(); }, 60000));
    const QString notice = Label("RulesNoticeText");
    EXPECT_TRUE(notice.startsWith("Warning: CH1 current above 2.000 A: no reading for 2 samples, "))
        << notice.toStdString();
    EXPECT_EQ(notice.toStdString(), monitor->NoticeText());
    EXPECT_EQ(rig.CountLines("OUT0"), 0u);
    EXPECT_TRUE(ControlState.OutputOn);
    Click("RulesAcknowledge");
    EXPECT_FALSE(Notice().isVisible());
}

} // namespace
