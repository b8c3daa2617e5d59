// SPDX-License-Identifier: GPL-3.0-or-later
// The session's judge of program and rule lines: what a started program's table and a trip
// allow passes, anything else is flagged.

#include "tests/session/ProgramSends.h"
#include "tests/program/ProgramSteps.h"

#include <gtest/gtest.h>

namespace {

using session::ProgramSends;

// VSET1 1.005 and ISET1 0.5 with the output on, then VSET2 12.34 and ISET2 2; left as it is at
// the end.
Program TwoSteps()
{
    Program program;
    program.steps = {Step(1000, 1.005, 0.5, kBlank, kBlank, StepOutput::On),
                     Step(2000, kBlank, kBlank, 12.34, 2.0)};
    program.end = EndChoice::LeaveAsIs;
    return program;
}

struct LineCase
{
    const char *line;
    bool claimed;
};

void PrintTo(const LineCase &row, std::ostream *out)
{
    *out << row.line;
}

class StartedProgramLine : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(StartedProgramLine, IsClaimedOnlyWhenTheTableAllowsIt)
{
    ProgramSends sends;
    sends.Started(TwoSteps());
    const std::optional<std::string> fault = sends.Claim(GetParam().line);
    EXPECT_EQ(!fault.has_value(), GetParam().claimed) << fault.value_or("claimed");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, StartedProgramLine,
    ::testing::Values(
        // The table's value as model 1 shows it, and rounded to two places as the others do.
        LineCase{"VSET1:1.005", true}, LineCase{"VSET1:1.01", true},
        // Rounded the wrong way, or a value the table does not hold.
        LineCase{"VSET1:1.00", false}, LineCase{"VSET1:1.500", false},
        LineCase{"ISET1:0.500", true}, LineCase{"ISET1:0.501", false},
        LineCase{"VSET2:12.34", true},
        // The wire's own forms: the shortest text, a whole number with its point.
        LineCase{"ISET1:0.5", true}, LineCase{"ISET2:2.", true}, LineCase{"ISET2:2.001", false},
        // The right value in another column.
        LineCase{"ISET2:12.34", false}, LineCase{"VSET1:12.34", false},
        LineCase{"VSET1:abc", false},
        // A step switches the output on; none switches it off, nor does the end.
        LineCase{"OUT1", true}, LineCase{"OUT0", false}, LineCase{"TRACK1", false},
        LineCase{"RCL2", false}));

TEST(ProgramSends, FlagsAValueNotInTheTableSayingWhichValuesItHolds)
{
    ProgramSends sends;
    sends.Started(TwoSteps());
    const std::optional<std::string> fault = sends.Claim("VSET1:1.500");
    ASSERT_TRUE(fault.has_value());
    EXPECT_NE(fault->find("1.005"), std::string::npos) << *fault;
    EXPECT_NE(fault->find("VSET1:1.500"), std::string::npos) << *fault;
}

TEST(ProgramSends, WithoutAStartedProgramNothingIsClaimed)
{
    // As for a program that Start refused: it was never started here.
    ProgramSends sends;
    EXPECT_FALSE(sends.Active());
    EXPECT_EQ(sends.Claim("VSET1:1.005").value_or(""),
              "setpoint line the user did not ask for: VSET1:1.005");
    EXPECT_EQ(sends.Claim("OUT1").value_or(""), "command the user did not ask for: OUT1");
    EXPECT_TRUE(sends.Setpoints(1).empty());
}

TEST(ProgramSends, EndChoiceOffOrAStepOffAllowsOut0)
{
    for (const bool byEnd : {true, false}) {
        Program program;
        program.steps = {Step(1000, 1.0, kBlank, kBlank, kBlank,
                              byEnd ? StepOutput::Unchanged : StepOutput::Off)};
        program.end = byEnd ? EndChoice::OutputOff : EndChoice::LeaveAsIs;
        ProgramSends sends;
        sends.Started(program);
        EXPECT_FALSE(sends.Claim("OUT0").has_value()) << (byEnd ? "end" : "step");
        EXPECT_TRUE(sends.Claim("OUT1").has_value()) << (byEnd ? "end" : "step");
    }
}

TEST(ProgramSends, ATripAllowsOneOut0AndNothingElse)
{
    ProgramSends sends;
    sends.RuleTripped();
    EXPECT_TRUE(sends.Claim("OUT1").has_value());
    EXPECT_TRUE(sends.Claim("VSET1:1.000").has_value());
    EXPECT_FALSE(sends.Claim("OUT0").has_value());
    EXPECT_TRUE(sends.Claim("OUT0").has_value()) << "a second OUT0 for one trip";
}

TEST(ProgramSends, ATripsOut0ExpiresAfterTwoQuietPeriods)
{
    ProgramSends sends;
    sends.RuleTripped();
    sends.QuietPeriod(true);
    ProgramSends later = sends;
    EXPECT_FALSE(later.Claim("OUT0").has_value()) << "one quiet period after the trip";
    sends.QuietPeriod(true);
    EXPECT_TRUE(sends.Claim("OUT0").has_value()) << "two quiet periods after the trip";
}

TEST(ProgramSends, AProgramIsForgottenOnceIdleThroughAWholeQuietPeriod)
{
    ProgramSends sends;
    sends.Started(TwoSteps());
    sends.QuietPeriod(false); // running
    sends.QuietPeriod(true);  // it ended in this period: a line may still be on its way
    EXPECT_FALSE(sends.Claim("VSET2:12.34").has_value());
    sends.QuietPeriod(true);
    EXPECT_FALSE(sends.Active());
    EXPECT_TRUE(sends.Claim("VSET2:12.34").has_value());
}

TEST(ProgramSends, AStartRenewsAnIdleProgramsTime)
{
    ProgramSends sends;
    sends.QuietPeriod(true);
    sends.Started(TwoSteps());
    sends.QuietPeriod(true);
    EXPECT_TRUE(sends.Active()) << "started after the last quiet period, idle at this one";
}

struct RoundCase
{
    double value;
    int decimals;
    double rounded;
};

TEST(ProgramSends, RoundsAsThePanelShowsAValue)
{
    const RoundCase cases[] = {
        {1.005, 2, 1.01}, {1.004, 2, 1.0},    {2.675, 2, 2.68}, // 2.675 lies just below in binary
        {3.2, 3, 3.2},    {0.0005, 3, 0.001}, {12.34, 2, 12.34}, {0.0, 2, 0.0},
    };
    for (const RoundCase &c : cases)
        EXPECT_NEAR(session::Rounded(c.value, c.decimals), c.rounded, 1e-9)
            << c.value << " to " << c.decimals;
}

} // namespace
