// SPDX-License-Identifier: GPL-3.0-or-later
// Setting values while the panel polls, with the real windows against psusim: what the user
// types or steps is what the supply gets, and re-opening the port stops the poll first.

#include "tests/e2e/SessionFixture.h"

#include <QLabel>

namespace {

class PollingEntry : public SessionFixture
{
protected:
    // COM1, linked, output on, and the first cycle's readings shown.
    void Polling()
    {
        ChoosePort(1);
        LinkConfirmed();
        Click("BitBtn4");
        ASSERT_TRUE(WaitUntil([&] { return Text("Edit6") == "1.000" && Text("Edit2") != ""; }));
    }

    // Waits until psusim has seen the query once more and its reply has had time to be routed.
    void WaitForReadback(const std::string &query)
    {
        const size_t before = Count(query);
        ASSERT_TRUE(WaitUntil([&] { return Count(query) > before; }));
        const auto sent = sim->SentReplies().size();
        ASSERT_TRUE(WaitUntil([&] { return sim->SentReplies().size() > sent; }));
        QTest::qWait(300); // the burst's silence, and routing
    }

    QLineEdit &Field(const char *name) { return Named<QLineEdit>(windows->Form1, name); }
};

TEST_F(PollingEntry, TypedCurrentSurvivesTheReadbackAndGoesOutOnEnter)
{
    Polling();
    QLineEdit &edit6 = Field("Edit6");
    Click(edit6);
    edit6.end(false);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(&edit6, Qt::Key_Backspace);
    QTest::keyClicks(&edit6, "1");
    // The ISET1? reading of the next cycle lands while the user is still typing.
    WaitForReadback("ISET1?");
    EXPECT_EQ(edit6.text(), "1");
    QTest::keyClicks(&edit6, ".5");
    QTest::keyClick(&edit6, Qt::Key_Return);
    EXPECT_EQ(edit6.text(), "1.500");
    ASSERT_TRUE(WaitForLine("ISET1:1.5"));
    ASSERT_TRUE(WaitUntil([&] { return sim->State().channels[0].milliamps == 1500; }));
    EXPECT_EQ(Count("ISET1:0."), 0u);
    // After Enter the field follows the supply again.
    WaitForReadback("ISET1?");
    EXPECT_EQ(edit6.text(), "1.500");
}

TEST_F(PollingEntry, BothChannelsStepQuicklyReachTheSupplyAndStay)
{
    Polling();
    ASSERT_TRUE(WaitUntil([&] { return Text("Edit5") == "12.000" && Text("Edit7") == "5.000"; }));
    QTest::mouseClick(Named<TUpDown>(windows->Form1, "UpDown1").UpButton(), Qt::LeftButton);
    QTest::mouseClick(Named<TUpDown>(windows->Form1, "UpDown3").DownButton(), Qt::LeftButton);
    EXPECT_EQ(Text("Edit5"), "12.001");
    EXPECT_EQ(Text("Edit7"), "4.999");
    ASSERT_TRUE(WaitUntil([&] {
        const auto state = sim->State();
        return state.channels[0].millivolts == 12001 && state.channels[1].millivolts == 4999;
    }));
    WaitForReadback("VSET2?");
    WaitForReadback("VSET2?");
    EXPECT_EQ(Text("Edit5"), "12.001");
    EXPECT_EQ(Text("Edit7"), "4.999");
}

TEST_F(PollingEntry, ReopeningThePortWhilePollingStopsThePollBeforeTheNewPortOpens)
{
    psusim::Simulator &second = StartSupply(2);
    Polling();
    WaitForReadback("VOUT2?");
    ChoosePort(2);
    const size_t sentToFirst = sim->ReceivedLines().size();
    QTest::qWait(1500);

    // Nothing more went to either supply, and neither got a line it could not read.
    EXPECT_EQ(sim->ReceivedLines().size(), sentToFirst);
    EXPECT_TRUE(second.ReceivedLines().empty());
    EXPECT_TRUE(sim->RefusedLines().empty());
    EXPECT_TRUE(second.RefusedLines().empty());
    EXPECT_TRUE(sim->State().outputOn) << "re-opening sends nothing to the supply left behind";
    EXPECT_FALSE(PollWorkerAlive());
    EXPECT_EQ(Text("Edit1"), "");
    EXPECT_EQ(Text("Edit2"), "");
    EXPECT_FALSE(Named<QWidget>(windows->Form1, "Panel1").isEnabled());
    EXPECT_EQ(Named<QLabel>(windows->Form1, "StatusPanel1").text(), "Please Link...");

    // The new port links as usual.
    LinkConfirmed();
    EXPECT_GE(Count(second, "STATUS?"), 1u);
    EXPECT_TRUE(Named<QWidget>(windows->Form1, "Panel1").isEnabled());
}

} // namespace
