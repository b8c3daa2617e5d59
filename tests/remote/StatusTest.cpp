// SPDX-License-Identifier: GPL-3.0-or-later
// Error numbers and texts, the error queue and its overflow, the status bytes.
#include "remote/ClientStatus.h"
#include "remote/LineSplitter.h"
#include "remote/ScpiParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace remote {
namespace {

using E = ScpiError;

// Checks the status side of the remote protocol without any socket, from single errors up to a
// client's whole state. An error code gives a reply text, a place in a bounded queue and a bit in
// the event register; the status byte is then worked out from the register, its enable masks and
// whether the queue holds anything. ClientStatus joins these, and the last test drives it with raw
// bytes through the splitter and the parser. The tests build their own objects and share no state.
TEST(Errors, NumbersAndTexts)
{
    const std::vector<std::pair<ScpiError, std::string>> cases = {
        {E::NoError, "0,\"No error\""},
        {E::CommandError, "-100,\"Command error\""},
        {E::InvalidCharacter, "-101,\"Invalid character\""},
        {E::SyntaxError, "-102,\"Syntax error\""},
        {E::ParameterNotAllowed, "-108,\"Parameter not allowed\""},
        {E::MissingParameter, "-109,\"Missing parameter\""},
        {E::UndefinedHeader, "-113,\"Undefined header\""},
        {E::HeaderSuffixOutOfRange, "-114,\"Header suffix out of range\""},
        {E::InvalidSuffix, "-131,\"Invalid suffix\""},
        {E::SuffixNotAllowed, "-138,\"Suffix not allowed\""},
        {E::DataOutOfRange, "-222,\"Data out of range\""},
        {E::TooMuchData, "-223,\"Too much data\""},
        {E::QueueOverflow, "-350,\"Queue overflow\""},
    };
    for (const auto &[error, reply] : cases) {
        SCOPED_TRACE(reply);
        // Each text is checked twice: formatted directly, and after a trip through a queue, which
        // must not alter it.
        EXPECT_EQ(ErrorReply(static_cast<int>(error), ErrorText(error)), reply);
        ErrorQueue queue;
        queue.Push(error);
        EXPECT_EQ(queue.PopReply(), reply);
    }
}

TEST(Errors, QuotesInATextAreDoubled)
{
    // The text stands inside double quotes in the reply, so a quote within it is written twice;
    // otherwise a reader would take the string to end before VOLT.
    EXPECT_EQ(ErrorReply(-222, "Data out of range;\"VOLT\" above 32"),
              "-222,\"Data out of range;\"\"VOLT\"\" above 32\"");
}

TEST(ErrorQueue, OldestFirstThenNoError)
{
    ErrorQueue queue;
    // Reading an empty queue is no failure: it gives the "no error" reply and leaves the queue
    // empty.
    EXPECT_EQ(queue.PopReply(), "0,\"No error\"");
    queue.Push(E::UndefinedHeader);
    queue.Push(-222, "Data out of range;voltage");
    queue.Push(E::SyntaxError);
    EXPECT_EQ(queue.Size(), 3u);
    EXPECT_EQ(queue.PopReply(), "-113,\"Undefined header\"");
    EXPECT_EQ(queue.PopReply(), "-222,\"Data out of range;voltage\"");
    EXPECT_EQ(queue.PopReply(), "-102,\"Syntax error\"");
    EXPECT_EQ(queue.PopReply(), "0,\"No error\"");
    EXPECT_TRUE(queue.Empty());
}

TEST(ErrorQueue, OverflowReplacesTheNewestEntry)
{
    ErrorQueue queue;
    // Fills the queue to its capacity of 16 with codes -200 to -215, each different, so that the
    // order and the one lost entry can be told.
    for (int i = 0; i < 16; ++i)
        queue.Push(-200 - i, "e" + std::to_string(i));
    EXPECT_EQ(queue.Size(), 16u);
    queue.Push(E::SyntaxError); // lost; the sixteenth entry says so
    // A second error on the full queue changes nothing more: the newest entry already reports the
    // overflow.
    queue.Push(E::SyntaxError);
    EXPECT_EQ(queue.Size(), 16u);
    // The 15 oldest, e0 to e14, survive; e15 gave up its place to the overflow entry.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(queue.PopReply(), std::to_string(-200 - i) + ",\"e" + std::to_string(i) + "\"");
    EXPECT_EQ(queue.PopReply(), "-350,\"Queue overflow\"");
    EXPECT_EQ(queue.PopReply(), "0,\"No error\"");
}

TEST(ErrorQueue, RoomAgainAfterARead)
{
    ErrorQueue queue;
    // One more than fits: 15 entries stay as they were and the sixteenth becomes the overflow
    // entry.
    for (int i = 0; i < 17; ++i)
        queue.Push(E::UndefinedHeader);
    // Leaves 15 entries, the overflow last, so the next push is appended behind it instead of
    // being lost.
    queue.Pop();
    queue.Push(E::SyntaxError);
    EXPECT_EQ(queue.Size(), 16u);
    // Takes the 14 undefined headers that remain, which brings the overflow to the front.
    for (int i = 0; i < 14; ++i)
        queue.Pop();
    EXPECT_EQ(queue.PopReply(), "-350,\"Queue overflow\"");
    EXPECT_EQ(queue.PopReply(), "-102,\"Syntax error\"");
}

TEST(StatusBytes, ErrorClassSetsItsEventBit)
{
    // The hundreds of a negative code choose the bit: -100 to -199 command, -200s execution, -300s
    // device, -400s query. The last four rows lie outside these ranges and must set nothing.
    const std::vector<std::pair<int, std::uint8_t>> cases = {
        {-100, StatusBytes::kCommandError},
        {-113, StatusBytes::kCommandError},
        {-199, StatusBytes::kCommandError},
        {-200, StatusBytes::kExecutionError},
        {-222, StatusBytes::kExecutionError},
        {-223, StatusBytes::kExecutionError},
        {-300, StatusBytes::kDeviceError},
        {-350, StatusBytes::kDeviceError},
        {-400, StatusBytes::kQueryError},
        {-410, StatusBytes::kQueryError},
        {0, 0},
        {-99, 0},
        {-500, 0},
        {100, 0},
    };
    for (const auto &[code, bit] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(StatusBytes::EventBitFor(code), bit);
        StatusBytes bytes;
        bytes.NoteError(code);
        EXPECT_EQ(bytes.esr, bit);
    }
    // Clients read these as numbers, so the values are fixed here apart from the names; the table
    // above would pass even if two of them were swapped.
    EXPECT_EQ(StatusBytes::kOperationComplete, 0x01);
    EXPECT_EQ(StatusBytes::kQueryError, 0x04);
    EXPECT_EQ(StatusBytes::kDeviceError, 0x08);
    EXPECT_EQ(StatusBytes::kExecutionError, 0x10);
    EXPECT_EQ(StatusBytes::kCommandError, 0x20);
}

TEST(StatusBytes, StatusByteSummaries)
{
    struct Case
    {
        std::uint8_t esr, ese, sre;
        bool queue;
        std::uint8_t stb;
    };
    // For {0x20, 0x20, 0x20, false}, esr & ese is not zero, which sets 0x20; sre has that bit
    // enabled, which adds 0x40 and gives 0x60. In the last row both summaries are set, 0x04 and
    // 0x20, and with 0x40 on top they make 0x64.
    const std::vector<Case> cases = {
        {0, 0, 0, false, 0x00},          {0, 0, 0, true, 0x04}, // the error queue bit
        {0x20, 0x00, 0, false, 0x00},                           // an event not enabled
        {0x20, 0x20, 0, false, 0x20},                           // ESB
        {0x20, 0x10, 0, false, 0x00},    {0x01, 0xFF, 0, false, 0x20},
        {0x20, 0x20, 0x20, false, 0x60}, // MSS from ESB
        {0, 0, 0x04, true, 0x44},        // MSS from the error queue
        {0x20, 0x20, 0x04, false, 0x20}, // the enabled bit is not set
        {0, 0, 0x40, true, 0x04},        // SRE's own bit 6 enables nothing
        {0x3D, 0xFF, 0xFF, true, 0x64},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "esr " << int(c.esr) << " ese " << int(c.ese) << " sre "
                                        << int(c.sre) << " queue " << c.queue);
        StatusBytes bytes;
        bytes.esr = c.esr;
        bytes.ese = c.ese;
        bytes.sre = c.sre;
        EXPECT_EQ(bytes.StatusByte(c.queue), c.stb);
    }
}

TEST(ClientStatus, ErrorsSetBitsAndClsClears)
{
    ClientStatus status;
    // The masks let a command error through to the status byte and on to its summary bit; they are
    // set first so that one report shows in all three places.
    status.Bytes().ese = StatusBytes::kCommandError;
    status.Bytes().sre = StatusBytes::kEventSummaryBit;
    EXPECT_EQ(status.StatusByte(), 0);

    status.Report(E::UndefinedHeader);
    EXPECT_EQ(status.Bytes().esr, StatusBytes::kCommandError);
    // The queue is no longer empty (0x04), the event is enabled (0x20), and sre passes that on
    // (0x40).
    EXPECT_EQ(status.StatusByte(), 0x04 | 0x20 | 0x40);

    status.Report(E::DataOutOfRange);
    // Event bits add up until they are read: 0x20 and 0x10 give the 0x30 taken below.
    EXPECT_EQ(status.Bytes().esr, StatusBytes::kCommandError | StatusBytes::kExecutionError);

    // *ESR? reads and clears the register; the queue stays.
    EXPECT_EQ(status.Bytes().TakeEventStatus(), 0x30);
    EXPECT_EQ(status.Bytes().esr, 0);
    // With the register cleared, 0x20 goes, and 0x40 with it, since sre enables nothing else. The
    // queued errors keep 0x04.
    EXPECT_EQ(status.StatusByte(), 0x04);

    EXPECT_EQ(status.NextErrorReply(), "-113,\"Undefined header\"");
    status.Report(E::SyntaxError);
    // Two errors are queued at this point, the out-of-range one and the syntax error, and both
    // must go. The enable masks are settings, not events, and stay.
    status.Clear();
    EXPECT_EQ(status.StatusByte(), 0);
    EXPECT_EQ(status.Bytes().esr, 0);
    EXPECT_EQ(status.Bytes().ese, StatusBytes::kCommandError);
    EXPECT_EQ(status.Bytes().sre, StatusBytes::kEventSummaryBit);
    EXPECT_EQ(status.NextErrorReply(), "0,\"No error\"");
}

TEST(ClientStatus, ErrorLostToAFullQueueStillCounts)
{
    ClientStatus status;
    for (int i = 0; i < 16; ++i)
        status.Report(E::UndefinedHeader);
    status.Report(E::DataOutOfRange);
    // The last error found no room in the queue, yet its execution bit is set: the register does
    // not depend on the queue having taken the error.
    EXPECT_EQ(status.Bytes().esr, StatusBytes::kCommandError | StatusBytes::kExecutionError);
    EXPECT_EQ(status.Queue().Size(), 16u);
}

// A client's bytes through the splitter and parser, their errors into the client's queue.
TEST(ClientStatus, LinesToQueue)
{
    LineSplitter splitter;
    ClientStatus status;
    std::size_t requests = 0;
    // Six lines, of which five each cause one error. The length 9 is needed because the literal
    // holds a NUL as its eighth byte, and without it the LF after that would be lost.
    const std::string bytes = "VOLT 5;FOO\r\n" + std::string(5000, 'x') + "\nSOUR3:VOLT 1\n" +
                              "*ESE 300\n" + std::string("OUTP ON\0\n", 9) + "MEAS:VOLT?\n";
    for (const ReceivedLine &line : splitter.Feed(bytes)) {
        // A line the splitter rejected is reported under its own error and must not go to the
        // parser as well, or it could count twice.
        if (line.error != E::NoError) {
            status.Report(line.error);
            continue;
        }
        const ParsedLine parsed = ParseLine(line.text);
        requests += parsed.requests.size();
        if (parsed.error)
            status.Report(*parsed.error);
    }
    // VOLT 5 and MEAS:VOLT?. The request before the bad header FOO still counts, as the parser
    // returns it along with the error.
    EXPECT_EQ(requests, 2u);
    EXPECT_EQ(status.NextErrorReply(), "-113,\"Undefined header\"");
    EXPECT_EQ(status.NextErrorReply(), "-223,\"Too much data\"");
    EXPECT_EQ(status.NextErrorReply(), "-114,\"Header suffix out of range\"");
    // From *ESE 300: the register it sets has eight bits, so 255 is the highest value.
    EXPECT_EQ(status.NextErrorReply(), "-222,\"Data out of range\"");
    EXPECT_EQ(status.NextErrorReply(), "-101,\"Invalid character\"");
    EXPECT_EQ(status.NextErrorReply(), "0,\"No error\"");
    // Five errors but two classes: -113, -114 and -101 set the command bit, -223 and -222 the
    // execution bit.
    EXPECT_EQ(status.Bytes().esr, StatusBytes::kCommandError | StatusBytes::kExecutionError);
}

} // namespace
} // namespace remote
