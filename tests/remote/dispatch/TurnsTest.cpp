// SPDX-License-Identifier: GPL-3.0-or-later
// Turns: lines that arrive while the panel runs a sequence wait for it and then run in arrival
// order; one that waits too long is answered busy; a client's waiting settings are bounded.

#include "control/WaitTiming.h"
#include "tests/remote/dispatch/DispatchRig.h"
#include "tests/support/WindowHandlers.h"

#include <QTimer>

namespace {

// Starts a recall of slot 1 and, from a timer that fires while the recall is still waiting, sends
// client lines to the dispatcher. The tests then compare replies, error queues and the tapped
// serial lines to see what ran and when. The supply is linked with its output off, and recallEnd
// marks where the recall's own wire lines stop, so lines from that index on come from clients. The
// last three tests need no recall: they send bursts before the event loop gets a turn, so the
// lines pile up against the queue limits.
class Turns : public DispatchRig
{
protected:
    void SetUp() override
    {
        DispatchRig::SetUp();
        Link(false);
    }

    // The user's recall, with lines from clients arriving while it runs.
    void RecallWhile(const std::function<void()> &arrivals)
    {
        bool recalling = true;
        // The recall blocks inside Handle but serves events while it waits, so this timer fires in
        // the middle of it. The two assertions prove that: without them a recall that ended early
        // would let the tests pass with nothing having waited.
        QTimer::singleShot(50, [&] {
            ASSERT_TRUE(recalling);
            ASSERT_GT(UiWaitDepth(), 0);
            arrivals();
        });
        SupplyRig::Handle([] { RecallSlot("1"); });
        recalling = false;
        recallEnd = Tapped().size();
    }

    // Count of tapped lines when the recall returned, and so the index of the first line sent
    // after it.
    size_t recallEnd = 0;
};

TEST_F(Turns, LinesArrivingDuringASequenceRunAfterItInArrivalOrder)
{
    TestClient &a = Connect();
    TestClient &b = Connect();
    size_t repliesDuringRecall = 0;
    RecallWhile([&] {
        Send(a, "VOLT 5");
        Send(b, "VOLT?");
        Send(a, "CURR 0.5");
        Send(b, "CURR?");
        // Gives the dispatcher 300 ms of events inside the recall, so that zero replies means the
        // lines were held and not merely unserved.
        SupplyRig::Serve(300);
        repliesDuringRecall = a.replies.size() + b.replies.size();
    });
    EXPECT_EQ(repliesDuringRecall, 0u);
    EXPECT_EQ(rig.CountLines("VSET1:5."), 0u) << "nothing of the client's inside the recall";
    ASSERT_TRUE(WaitReplies(b, 2));
    // b's queries ran after the setting that arrived before each of them.
    EXPECT_EQ(b.replies, (std::vector<std::string>{"5.000", "0.500"}));
    const auto lines = Tapped();
    // Only the two settings reach the wire; the queries of b add no line.
    ASSERT_EQ(lines.size(), recallEnd + 2) << Joined(lines);
    EXPECT_EQ(lines[recallEnd], "VSET1:5.");
    EXPECT_EQ(lines[recallEnd + 1], "ISET1:0.5");
}

TEST_F(Turns, ErrorsOfLinesWithoutARequestKeepTheirPlaceAmongTheSettings)
{
    TestClient &client = Connect();
    RecallWhile([&] {
        Send(client, "VOLT 5");
        Send(client, "VOLTX 1");
        Send(client, "");
        Send(client, "CURR 0.5;FOO");
        Send(client, "BAR");
    });
    // Queued behind the five lines, so its answer shows they have all been handled before the
    // errors are read.
    ASSERT_EQ(Ask(client, "*OPC?"), "1");
    // Three errors from VOLTX, FOO and BAR; the empty line adds none, and CURR 0.5 still runs
    // although FOO follows it on the same line.
    EXPECT_EQ(Errors(client),
              (std::vector<std::string>{"-113,\"Undefined header\"", "-113,\"Undefined header\"",
                                        "-113,\"Undefined header\""}));
    const auto lines = Tapped();
    ASSERT_EQ(lines.size(), recallEnd + 2) << Joined(lines);
    EXPECT_EQ(lines[recallEnd], "VSET1:5.");
    EXPECT_EQ(lines[recallEnd + 1], "ISET1:0.5");
}

TEST_F(Turns, ALineThatCannotStartInTimeIsAnsweredBusyAndNeverRuns)
{
    dispatcher->SetDeadlines(200, remote::kSampleDeadlineMs);
    TestClient &client = Connect();
    std::vector<std::string> answeredDuringRecall;
    RecallWhile([&] {
        Send(client, "VOLT 5;*ESE 4;VOLT?");
        ASSERT_TRUE(WaitReplies(client, 1));
        answeredDuringRecall = client.replies;
    });
    EXPECT_EQ(answeredDuringRecall, std::vector<std::string>{"9.91E+37"});
    // One error for each of the line's three commands, while only its query gets a reply, the
    // not-a-number value.
    EXPECT_EQ(Errors(client), std::vector<std::string>(3, "-200,\"Execution error; panel busy\""));
    EXPECT_EQ(Ask(client, "*ESE?"), "0") << "nothing of the line ran";
    EXPECT_EQ(Tapped().size(), recallEnd) << Joined(Tapped());
    EXPECT_NE(rig.panel.FieldText(Field::Edit5), "5.000");
}

TEST_F(Turns, AClientHasAtMost32SettingsWaiting)
{
    TestClient &client = Connect();
    // Lines that arrive together wait for the next turn: nothing runs inside Received.
    for (int k = 1; k <= 40; ++k)
        Send(client, "VOLT " + std::to_string(k));
    EXPECT_TRUE(Tapped().empty());
    EXPECT_EQ(Ask(client, "VOLT?"), "32.000") << "not the 40th nor a dropped one";
    const auto lines = Tapped();
    ASSERT_EQ(lines.size(), 32u) << Joined(lines);
    EXPECT_EQ(lines.front(), "VSET1:1.");
    EXPECT_EQ(lines.back(), "VSET1:32.");
    // 40 settings less the 32 kept leaves 8 refused, one error each. The query above was still
    // accepted with the settings full.
    EXPECT_EQ(Errors(client), std::vector<std::string>(8, "-350,\"Queue overflow\""));
}

TEST_F(Turns, QueriesBeyondTheClientsSettingsStillQueue)
{
    TestClient &client = Connect();
    for (int k = 1; k <= 32; ++k)
        Send(client, "CURR 0.0" + std::to_string(k % 10));
    // The 33rd setting takes its whole line with it: *IDN? is not answered, and the line costs a
    // single error.
    Send(client, "VOLT 1;*IDN?");
    Send(client, "OUTP?");
    ASSERT_TRUE(WaitReplies(client, 1));
    EXPECT_EQ(client.replies, std::vector<std::string>{"0"}) << "the line with the 33rd dropped";
    EXPECT_EQ(Errors(client), std::vector<std::string>{"-350,\"Queue overflow\""});
    EXPECT_EQ(rig.CountLines("VSET1:1."), 0u);
}

TEST_F(Turns, AllClientsTogetherAreBounded)
{
    std::vector<TestClient *> many;
    for (int k = 0; k < 4; ++k)
        many.push_back(&Connect());
    for (int k = 0; k < 300; ++k)
        Send(*many[k % 4], "*IDN?");
    for (TestClient *client : many)
        ASSERT_TRUE(WaitReplies(*client, 64));
    SupplyRig::Serve(100);
    size_t answered = 0, overflowed = 0;
    for (TestClient *client : many) {
        answered += client->replies.size();
        for (const std::string &error : Errors(*client))
            overflowed += error == "-350,\"Queue overflow\"" ? 1 : 0;
    }
    // 300 lines dealt in turn give each client 75. The first 256 are kept, 64 per client, and the
    // other 44 are refused, 11 per client.
    EXPECT_EQ(answered, 256u);
    EXPECT_EQ(overflowed, 44u);
}

} // namespace
