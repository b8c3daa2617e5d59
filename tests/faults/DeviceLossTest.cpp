// SPDX-License-Identifier: GPL-3.0-or-later
// The device disappears under the panel (the far end hangs up): no crash, no spinning, no hang.
// With the output off the next line fails with the send-failure box; while polling the failed
// or unanswered query sends the next one into the countdown. A port opened again afterwards
// works.

#include "tests/faults/FaultFixture.h"
#include "tests/support/CpuMeter.h"

#include <filesystem>

namespace {

const std::string kSendFailed = "发送失败 !";

class DeviceLoss : public FaultFixture
{
protected:
    // Hangs psusim up and waits for the serial component to report the loss.
    void HangUp()
    {
        QObject::connect(&rig->comm, &TComm::DeviceLost, &rig->comm, [this] { ++lost; });
        rig->sim.HangUp();
        ASSERT_TRUE(SupplyRig::WaitUntil([&] { return lost > 0; }, 10000));
        EXPECT_FALSE(rig->comm.IsOpen());
    }

    // Waits a few seconds serving the queue; the process as a whole must mostly sleep.
    void ExpectNoSpinning()
    {
        CpuMeter meter;
        SupplyRig::Serve(3000);
        EXPECT_LT(meter.BusyFraction(), 0.5);
    }

    // A second supply behind the same port name, opened again, links as usual.
    void ExpectReopenedPortLinks()
    {
        const std::string link = rig->config.path().toStdString() + "/psupanel/ports/COM1";
        std::error_code ignored;
        std::filesystem::remove(link, ignored);
        psusim::SimulatorOptions options;
        options.linkPath = link;
        second = std::make_unique<psusim::Simulator>(options);
        std::string error;
        ASSERT_TRUE(second->Start(&error)) << error;
        psusim::SupplyState state;
        state.channels[0] = {4321, 1234};
        second->SetState(state);
        QString reason;
        ASSERT_TRUE(rig->Open(&reason)) << reason.toStdString();
        EXPECT_TRUE(rig->comm.IsOpen());

        panel.messagesVisible = false;
        panel.errorBoxes.clear();
        Link();
        ASSERT_TRUE(second->WaitForLines(kLinkQueries.size() + 1, std::chrono::seconds(5)));
        EXPECT_EQ(second->ReceivedLines(), Joined(kLinkQueries, {"OUT0"}));
        EXPECT_TRUE(FieldGot(Field::Edit5, {"4.321"}));
        EXPECT_TRUE(FieldGot(Field::Edit6, {"1.234"}));
        EXPECT_TRUE(panel.errorBoxes.empty());
        EXPECT_FALSE(panel.messagesVisible);
    }

    int lost = 0;
    std::unique_ptr<psusim::Simulator> second;
};

TEST_F(DeviceLoss, WhileLinkedTheNextLineFailsWithTheBoxAndAReopenedPortWorks)
{
    StartRig();
    SupplyForLink(false);
    Link();
    ASSERT_TRUE(rig->WaitForLine("OUT0"));
    const size_t sent = Lines().size();

    HangUp();
    ExpectNoSpinning();
    EXPECT_EQ(lost, 1);

    // With the output off a setpoint line arms no guard: each failing line shows the box.
    SupplyRig::Handle([] { UpDownClick(1, true); });
    EXPECT_EQ(panel.errorBoxes, std::vector<std::string>{kSendFailed});
    SupplyRig::Handle([] { UpDownClick(3, true); });
    EXPECT_EQ(panel.errorBoxes, (std::vector<std::string>{kSendFailed, kSendFailed}));
    EXPECT_FALSE(panel.RanCountdown());
    EXPECT_EQ(Lines().size(), sent);

    ExpectReopenedPortLinks();
}

TEST_F(DeviceLoss, WhilePollingTheNextQueryRunsIntoTheCountdownAndAReopenedPortWorks)
{
    StartRig();
    SupplyForPolling();
    SwitchOnAndPoll();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return PollLines().size() >= 3; }));

    HangUp();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return panel.messagesVisible; }, 25000));
    EXPECT_TRUE(panel.RanCountdown());
    EXPECT_EQ(panel.messagesShown, 1);
    // A query written before the loss goes unanswered; one written after fails with the box.
    // Either way the guard sends the next into the countdown, and at most one box shows.
    EXPECT_LE(panel.errorBoxes.size(), 1u);
    for (const std::string &box : panel.errorBoxes)
        EXPECT_EQ(box, kSendFailed);
    EXPECT_EQ(ControlState.OpCode, opIdle);
    ASSERT_TRUE(SupplyRig::WaitUntil([] { return !PollWorkerAlive(); }, 10000));
    ExpectNoSpinning();
    EXPECT_EQ(lost, 1);

    ExpectReopenedPortLinks();
}

} // namespace
