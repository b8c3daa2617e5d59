// SPDX-License-Identifier: GPL-3.0-or-later
// Command lines: framing, the idle gate, the reply guard, refused writes and the countdown they
// lead to, and lines from two threads staying whole.

#include "tests/control/ControlFixture.h"

#include <QCoreApplication>

#include <algorithm>
#include <thread>

namespace {

// Checks how SendCommand puts a text on the wire and what a sent, refused or held-back line leaves
// behind. OpCode is set before the call because it decides the treatment: idle writes nothing, and
// queries of a poll or a link arm AwaitingReply, which holds up the next line until a reply comes
// or the wait runs out. PrepareLine fills a buffer of the calling thread and SendLine writes from
// it. The fake wire counts the write requests and can refuse them from the start or after a number
// of bytes, which leads to the error box and, during a link, to the countdown.
const char *const kSendFailed = "发送失败 !";

class Transmission : public ControlFixture
{
};

TEST_F(Transmission, IdleGateWritesNothingAndLeavesTheGuard)
{
    // Both states are tried because the gate must neither clear an armed guard nor arm a clear
    // one.
    for (bool awaiting : {false, true}) {
        SCOPED_TRACE(awaiting ? "guard armed" : "guard clear");
        ControlState.OpCode = opIdle;
        ControlState.AwaitingReply = awaiting;
        // Returns at once: an armed guard is not waited on while idle, so nothing queued runs
        // meanwhile and no countdown follows. How soon is a figure of bench/run.
        bool served = false;
        // This call is a probe: it can run only when the queue is served, so finding it unserved
        // after SendCommand shows that no cooperative wait took place.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { served = true; }, Qt::QueuedConnection);
        EXPECT_FALSE(SendCommand("OUT1"));
        EXPECT_FALSE(served) << "the guard was waited on";
        EXPECT_EQ(wire.WriteRequests(), 0u);
        EXPECT_EQ(ControlState.AwaitingReply, awaiting);
        EXPECT_TRUE(panel.errorBoxes.empty());
        EXPECT_FALSE(panel.queryingVisible);
        EXPECT_NE(ControlState.ProgressMode, pmCountdown);
        // Serving the queue now proves the probe was really waiting in it. It must also run before
        // this pass ends, since it refers to the pass's own local variable.
        QCoreApplication::processEvents();
        EXPECT_TRUE(served);
    }
}

struct FrameRow
{
    const char *name;
    uint8_t opCode;
    std::string text;
    // In these rows the guard needs both a query and a poll or link code: VSET2? under
    // opTypedVSet2 leaves it clear, and so does OUT1 under opStartPoll.
    bool guardAfter;
};

// A text of 253 bytes is the longest that goes out, 255 with its CR LF; the refused rows begin at
// 254. Bytes above 0x7F pass unchanged, whereas 0x7F itself is refused.
const FrameRow kFrameRows[] = {
    {"pollQueryArmsGuard", opStartPoll, "VOUT1?", true},
    {"linkQueryArmsGuard", opLinkQuery, "*IDN?", true},
    {"outputOffLeavesGuardClear", opOutputOff, "OUT0", false},
    {"spinnerSetpointLeavesGuardClear", opSpinISet1, "ISET1:1.5", false},
    {"typedSetpointDuringPollLeavesGuardClear", opTypedVSet2, "VSET2?", false},
    {"recallLineLeavesGuardClear", opRecall, "RCL2", false},
    // A handler run inside an output switch's wait may have started a poll meanwhile.
    {"commandDuringPollLeavesGuardClear", opStartPoll, "OUT1", false},
    {"commandDuringLinkLeavesGuardClear", opLinkQuery, "OUT0", false},
    {"longestCommandGoesOut", opOutputOff, std::string(253, 'A'), false},
    {"highBytesGoOutUnchanged", opSave, "SAV\xE4\xB8\xAD", false},
};

class Framing : public ControlFixture, public ::testing::WithParamInterface<FrameRow>
{
};

TEST_P(Framing, OneWriteRequestPerByteThenCrLf)
{
    const FrameRow &row = GetParam();
    ControlState.OpCode = row.opCode;
    EXPECT_TRUE(SendCommand(row.text));
    EXPECT_EQ(wire.Bytes(), row.text + "\r\n");
    // OUT0, for example, takes 4 + 2 = 6 requests.
    EXPECT_EQ(wire.WriteRequests(), row.text.size() + 2);
    EXPECT_EQ(ControlState.AwaitingReply, row.guardAfter);
    EXPECT_TRUE(panel.errorBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, Framing, ::testing::ValuesIn(kFrameRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Transmission, PollQueryIsEightSingleByteRequests)
{
    ControlState.OpCode = opStartPoll;
    SendCommand("VOUT1?");
    const std::string expected = {0x56, 0x4F, 0x55, 0x54, 0x31, 0x3F, 0x0D, 0x0A};
    EXPECT_EQ(wire.Bytes(), expected);
    EXPECT_EQ(wire.WriteRequests(), 8u);
    EXPECT_TRUE(ControlState.AwaitingReply);
}

TEST_F(Transmission, PrepareLineFramesTheTextForThisThreadOnly)
{
    PrepareLine("OUT1");
    EXPECT_EQ(TxBufferBytes(), "OUT1\r\n");
    std::string workerBuffer;
    // The worker prepares its line between this thread's PrepareLine and SendLine. With one buffer
    // for both threads, OUT0 would go out below in place of OUT1.
    std::thread worker([&] {
        PrepareLine("OUT0");
        workerBuffer = TxBufferBytes();
    });
    // Joining first is what allows the plain string to be read here without a lock.
    worker.join();
    EXPECT_EQ(workerBuffer, "OUT0\r\n");
    EXPECT_EQ(TxBufferBytes(), "OUT1\r\n");
    ControlState.OpCode = opOutputOn;
    SendLine();
    EXPECT_EQ(wire.Bytes(), "OUT1\r\n");
}

struct RefusedRow
{
    const char *name;
    uint8_t opCode;
    std::string text;
    // The guard follows the operation and the text even when nothing is written: "VOUT1?\r" is
    // refused under opStartPoll and arms it all the same.
    bool guardAfter;
};

// The row with a NUL gives its length of 5, as a string built from the bare literal would end
// after "SA" and test nothing.
const RefusedRow kRefusedRows[] = {
    {"carriageReturnInside", opOutputOff, "OUT\r1", false},
    {"lineFeedAtEnd", opSpinVSet1, "VSET1:1\n", false},
    {"tabInside", opSave, "SAV\t1", false},
    {"deleteByte", opSave, "SAV\x7F", false},
    {"nulInside", opSave, std::string("SA\0V1", 5), false},
    {"ctrlVByte", opSave, "SAV\x16", false},
    {"emptyText", opSave, "", false},
    {"longerThanLineLength", opSave, std::string(254, 'A'), false},
    {"controlByteDuringPollStillArmsGuard", opStartPoll, "VOUT1?\r", true},
    {"tooLongDuringLinkStillArmsGuard", opLinkQuery, std::string(300, '?'), true},
};

class RefusedLine : public ControlFixture, public ::testing::WithParamInterface<RefusedRow>
{
};

TEST_P(RefusedLine, FailsLikeARefusedWriteWithNothingWritten)
{
    const RefusedRow &row = GetParam();
    ControlState.OpCode = row.opCode;
    EXPECT_FALSE(SendCommand(row.text));
    // The text is judged before its first byte is written, unlike a refusal by the port, which can
    // leave part of a line on the wire.
    EXPECT_EQ(wire.WriteRequests(), 0u);
    EXPECT_EQ(panel.errorBoxes, std::vector<std::string>{kSendFailed});
    EXPECT_EQ(ControlState.AwaitingReply, row.guardAfter);
}

INSTANTIATE_TEST_SUITE_P(Rows, RefusedLine, ::testing::ValuesIn(kRefusedRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Transmission, ClosedPortOutsideLinkShowsABoxForEveryLine)
{
    wire.refuse = true;
    ControlState.OpCode = opOutputOff;
    for (const char *text : {"OUT0", "TRACK0", "SAV1"})
        SendCommand(text);
    // Outside a link each refused line has its own box; the link test at the end expects one box
    // for three lines.
    EXPECT_EQ(panel.errorBoxes, std::vector<std::string>(3, kSendFailed));
    EXPECT_EQ(wire.WriteRequests(), 0u);
    EXPECT_FALSE(ControlState.AwaitingReply);
    EXPECT_FALSE(panel.messagesVisible);
}

TEST_F(Transmission, RefusalInsideALineStopsThatLine)
{
    // Three bytes get through and the 0 is refused. A single box then shows that sending stopped
    // there, rather than going on to try CR and LF.
    byteBudget = 3;
    ControlState.OpCode = opOutputOff;
    EXPECT_FALSE(SendCommand("OUT0"));
    EXPECT_EQ(wire.Bytes(), "OUT");
    EXPECT_EQ(panel.errorBoxes.size(), 1u);
    // The budget is spent, so this line fails at its first byte and adds a box but no bytes.
    SendCommand("OUT0");
    EXPECT_EQ(wire.Bytes(), "OUT");
    EXPECT_EQ(panel.errorBoxes.size(), 2u);
}

TEST_F(Transmission, ReplyDuringTheGuardWaitLetsTheLineGo)
{
    ControlState.OpCode = opStartPoll;
    ControlState.ReplyMode = rmNone;
    // Stands for an earlier query still unanswered, so that the line below has to wait.
    ControlState.AwaitingReply = true;
    // Falls due while SendCommand is waiting and serving the queue; the reply it delivers clears
    // the guard and lets the line go.
    After(100, [] {
        const std::string chunk = ScriptedSupply::Chunk("11.998");
        RunHandler([&] {
            comm1ReceiveData(reinterpret_cast<const uint8_t *>(chunk.data()), chunk.size());
        });
    });
    RunHandler([] { SendCommand("IOUT1?"); });
    EXPECT_EQ(Lines(), std::vector<std::string>{"IOUT1?"});
    EXPECT_FALSE(panel.queryingVisible);
    EXPECT_FALSE(panel.messagesVisible);
    // Armed anew by IOUT1? itself, which is a query sent during a poll.
    EXPECT_TRUE(ControlState.AwaitingReply);
    EXPECT_EQ(ControlState.OpCode, opStartPoll);
}

TEST_F(Transmission, LinesFromTwoThreadsStayWhole)
{
    // Neither text is a query, so no line waits for a reply and the two threads are free to
    // collide.
    ControlState.OpCode = opOutputOff;
    constexpr int kLines = 300;
    std::thread worker([] {
        for (int i = 0; i < kLines; ++i)
            SendCommand("ISET2:2.5");
    });
    for (int i = 0; i < kLines; ++i)
        SendCommand("VSET1:12.");
    worker.join();
    const auto lines = Lines();
    EXPECT_EQ(lines.size(), 2u * kLines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ISET2:2.5"), kLines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "VSET1:12."), kLines);
    // Each text has 9 characters and takes 11 bytes with CR LF, so 300 of each make 6600. The
    // total would betray a stray byte.
    EXPECT_EQ(wire.Bytes().size(), kLines * (11u + 11u));
}

// The timeout path takes its full countdown of about nine seconds.
TEST_F(Transmission, ClosedPortDuringLinkBoxesOnceThenCountsDownAndGoesIdle)
{
    wire.refuse = true;
    ControlState.OpCode = opLinkQuery;
    ControlState.ProgressMode = pmStep;
    RunHandler([] {
        // The first query is refused with a box but still arms the guard. The second waits for a
        // reply that cannot come, and the countdown follows. That leaves OpCode idle, so the third
        // is stopped at the gate without a box.
        SendCommand("*IDN?");
        SendCommand("VSET1?");
        SendCommand("VSET2?");
    });
    EXPECT_EQ(panel.errorBoxes, std::vector<std::string>{kSendFailed});
    EXPECT_EQ(wire.WriteRequests(), 0u);
    EXPECT_TRUE(panel.messagesVisible);
    EXPECT_FALSE(panel.queryingVisible);
    EXPECT_FALSE(panel.mainEnabled);
    EXPECT_EQ(ControlState.OpCode, opIdle);
    EXPECT_EQ(ControlState.ProgressMode, pmNone);
    EXPECT_EQ(panel.ProgressPosition(), 0);
    EXPECT_FALSE(ControlState.AwaitingReply);
    // The countdown counted up from 0 to 60 seconds, a bar step each, before closing.
    std::vector<std::string> expectedLabels{"Remaining 60 seconds!"};
    std::vector<int> expectedPositions;
    // There are 61 rounds, and the bar stands one ahead of the label: 1 at "Remaining 0 seconds!"
    // and 61 at "Remaining 60 seconds!". The 60 label thus appears twice, as the opening text and
    // in the last round.
    for (int n = 0; n <= 60; ++n) {
        expectedLabels.push_back("Remaining " + std::to_string(n) + " seconds!");
        expectedPositions.push_back(n + 1);
    }
    // Closing the countdown puts the bar back to 0, which is recorded as one more position.
    expectedPositions.push_back(0);
    EXPECT_EQ(panel.labels, expectedLabels);
    EXPECT_EQ(panel.positions, expectedPositions);
}

} // namespace
