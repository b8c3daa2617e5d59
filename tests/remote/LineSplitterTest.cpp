// SPDX-License-Identifier: GPL-3.0-or-later
// Bytes into lines: terminators, lines split across reads, the length limit and bad bytes.
#include "remote/LineSplitter.h"
#include "tests/remote/RequestPrinting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace remote {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in remote itself: that
// lookup would not see it in the unnamed namespace below. A failed comparison then shows a line's
// text and the number of its error.
inline void PrintTo(const ReceivedLine &line, std::ostream *out)
{
    *out << '"' << line.text << "\" error " << static_cast<int>(line.error);
}

namespace {

constexpr std::size_t kMax = LineSplitter::kMaxLineLength;

// Runs all reads through the one splitter, so that bytes held back after one read meet those of
// the next. The lines come out in order, without a trace of which read completed them.
std::vector<ReceivedLine> FeedAll(LineSplitter &splitter, const std::vector<std::string> &reads)
{
    std::vector<ReceivedLine> lines;
    for (const std::string &read : reads) {
        for (ReceivedLine &line : splitter.Feed(read))
            lines.push_back(std::move(line));
    }
    return lines;
}

ReceivedLine Good(std::string text)
{
    return {std::move(text), ScpiError::NoError};
}

// A refused line is expected without text: none of its good bytes may come back with the error.
ReceivedLine Bad(ScpiError error)
{
    return {std::string(), error};
}

struct SplitCase
{
    const char *name;
    std::vector<std::string> reads;
    std::vector<ReceivedLine> expected;
};

TEST(LineSplitter, LinesFromReads)
{
    const std::string full(kMax, 'x');
    // The terminator does not count towards the limit: full plus CR LF passes, but full plus CR CR
    // LF leaves kMax + 1 bytes. Of two faults in a line the earlier one is reported. The NUL case
    // states its length, 6, since a string made from the bare literal would end at the NUL.
    const std::vector<SplitCase> cases = {
        {"LF", {"VOLT 1\n"}, {Good("VOLT 1")}},
        {"CR LF", {"VOLT 1\r\n"}, {Good("VOLT 1")}},
        {"two lines in one read", {"A\nB\r\nC"}, {Good("A"), Good("B")}},
        {"split across reads", {"VO", "LT 1", "\r", "\n"}, {Good("VOLT 1")}},
        {"one byte at a time", {"*", "I", "D", "N", "?", "\r", "\n"}, {Good("*IDN?")}},
        {"a CR inside the line stays", {"A\rB\n"}, {Good("A\rB")}},
        {"only the CR before LF goes", {"A\r\r\n"}, {Good("A\r")}},
        {"a CR then more bytes", {"A\r", "B\n"}, {Good("A\rB")}},
        {"empty lines", {"\n\r\n"}, {Good(""), Good("")}},
        {"no terminator yet", {"VOLT 1"}, {}},
        {"DEL is no bad byte", {"A\x7f\n"}, {Good("A\x7f")}},
        {"a full-length line", {full + "\r\n"}, {Good(full)}},
        {"a full-length line, CR apart", {full + "\r", "\n"}, {Good(full)}},
        {"one byte too long",
         {full + "y\n", "next\n"},
         {Bad(ScpiError::TooMuchData), Good("next")}},
        {"a CR past the limit is data", {full + "\r\r\n"}, {Bad(ScpiError::TooMuchData)}},
        {"NUL",
         {std::string("VO\0LT\n", 6), "next\n"},
         {Bad(ScpiError::InvalidCharacter), Good("next")}},
        {"byte 128", {"VOLT \x80\n"}, {Bad(ScpiError::InvalidCharacter)}},
        {"byte 255 split from its line's end",
         {"\xff", "A", "\r\n", "B\n"},
         {Bad(ScpiError::InvalidCharacter), Good("B")}},
        {"a bad byte before the limit", {"\x80" + full + "\n"}, {Bad(ScpiError::InvalidCharacter)}},
        {"the limit before a bad byte", {full + "y\x80\n"}, {Bad(ScpiError::TooMuchData)}},
    };
    for (const SplitCase &c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, as some end with bytes still held, such as the C after "A\nB\r\nC".
        LineSplitter splitter;
        EXPECT_EQ(FeedAll(splitter, c.reads), c.expected);
    }
}

// Whatever arrives without a LF, the splitter keeps no more than one line's worth.
TEST(LineSplitter, MemoryStaysBounded)
{
    LineSplitter splitter;
    const std::string chunk(1000, 'z');
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(splitter.Feed(chunk).empty());
        // One byte above the limit is allowed because a CR after a full-length line may turn out
        // to belong to the terminator.
        ASSERT_LE(splitter.PendingSize(), kMax + 1);
    }
    // A million bytes without a LF give one error, not one for each read, and the line after them
    // in the same read is whole again.
    EXPECT_EQ(splitter.Feed("\r\nVOLT 1\n"),
              (std::vector<ReceivedLine>{Bad(ScpiError::TooMuchData), Good("VOLT 1")}));
    EXPECT_EQ(splitter.PendingSize(), 0u);

    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(splitter.Feed(std::string(1000, '\0')).empty());
    // After a bad byte nothing needs holding, yet the fault itself must be remembered until the LF
    // below reports it.
    EXPECT_EQ(splitter.PendingSize(), 0u);
    EXPECT_EQ(splitter.Feed("\n"), (std::vector<ReceivedLine>{Bad(ScpiError::InvalidCharacter)}));
}

TEST(LineSplitter, PendingCountsTheHeldBytes)
{
    LineSplitter splitter;
    splitter.Feed("VOLT\r");
    // Four letters and the CR, which stays held until the next byte shows whether it ends the
    // line.
    EXPECT_EQ(splitter.PendingSize(), 5u);
    splitter.Feed("\n");
    EXPECT_EQ(splitter.PendingSize(), 0u);
}

} // namespace
} // namespace remote
