// SPDX-License-Identifier: GPL-3.0-or-later
// The parameters a command takes: number forms and units, the words, channels and modes.
#include "remote/ScpiParser.h"
#include "tests/remote/RequestPrinting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace remote {
namespace {

using C = Command;

// A line without its terminator, and the one request it must parse to. ExpectEach takes a list of
// these, so a new form of a parameter needs only a new row.
struct ParameterCase
{
    std::string line;
    Request expected;
};

// Each line must parse without an error to exactly one request. A wrong count leaves this
// function, so the rows after it are not tried, while a wrong request or an unexpected error is
// noted and the loop goes on.
void ExpectEach(const std::vector<ParameterCase> &cases)
{
    for (const ParameterCase &c : cases) {
        SCOPED_TRACE("line: " + c.line);
        const ParsedLine parsed = ParseLine(c.line);
        // The error is read only when the check fails, which is just when there is one to read.
        EXPECT_FALSE(parsed.error.has_value()) << static_cast<int>(*parsed.error);
        // Has to be an ASSERT: front() on an empty vector is undefined.
        ASSERT_EQ(parsed.requests.size(), 1u);
        EXPECT_EQ(parsed.requests.front(), c.expected);
    }
}

// The 0 stands for a header without a channel number. "SOUR2:CURR 1500 ma" below expects a 2 in
// that place.
Request Volts(double value)
{
    return Make(C::SetVoltage, 0, Value(value));
}

// The value is in amperes whatever unit the line used, so "CURR 250 mA" is Amps(0.25).
Request Amps(double value)
{
    return Make(C::SetCurrent, 0, Value(value));
}

// Digits may be missing on one side of the point, and leading zeros change nothing: 0012.500 is
// 12.5. The exponent is applied by the parser, so 1.25E1 and 125e-1 both give 12.5.
TEST(Parameters, NumberForms)
{
    ExpectEach({
        {"VOLT 12", Volts(12.0)},   // NR1
        {"VOLT 12.5", Volts(12.5)}, // NR2
        {"VOLT .5", Volts(0.5)},
        {"VOLT 12.", Volts(12.0)},
        {"VOLT +1.5", Volts(1.5)},
        {"VOLT -1", Volts(-1.0)},     // the actions refuse it, not the parser
        {"VOLT 1.25E1", Volts(12.5)}, // NR3
        {"VOLT 125e-1", Volts(12.5)},
        {"VOLT 1.5E+1", Volts(15.0)},
        {"VOLT 0012.500", Volts(12.5)},
        {"VOLT 0", Volts(0.0)},
    });
}

// Units ignore case, so MV is millivolts and never megavolts: 500 MV is 0.5. An exponent and a
// unit work together: 1.5e3mv is 1500 mV, thus 1.5. The blank before the unit is optional.
TEST(Parameters, UnitsScaleToVoltsAndAmperes)
{
    ExpectEach({
        {"VOLT 5V", Volts(5.0)},
        {"VOLT 5 v", Volts(5.0)},
        {"VOLT 500mV", Volts(0.5)},
        {"VOLT 500 MV", Volts(0.5)},
        {"VOLT 1.5e3mv", Volts(1.5)},
        {"VOLT 12500 mV", Volts(12.5)},
        {"CURR 2A", Amps(2.0)},
        {"CURR 2 a", Amps(2.0)},
        {"CURR 250 mA", Amps(0.25)},
        {"CURR 250MA", Amps(0.25)},
        {"SOUR2:CURR 1500 ma", Make(C::SetCurrent, 2, Value(1.5))},
    });
}

// Each word is passed on as a kind and not turned into a number here. The short and the long form
// give the same request in either case of letters. A query may carry MIN or MAX, or nothing at
// all, as the last row shows.
TEST(Parameters, LevelWords)
{
    ExpectEach({
        {"VOLT MIN", Make(C::SetVoltage, 0, Word(LevelKind::Minimum))},
        {"VOLT minimum", Make(C::SetVoltage, 0, Word(LevelKind::Minimum))},
        {"VOLT MAX", Make(C::SetVoltage, 0, Word(LevelKind::Maximum))},
        {"VOLT MAXimum", Make(C::SetVoltage, 0, Word(LevelKind::Maximum))},
        {"VOLT DEF", Make(C::SetVoltage, 0, Word(LevelKind::Default))},
        {"VOLT default", Make(C::SetVoltage, 0, Word(LevelKind::Default))},
        {"VOLT UP", Make(C::SetVoltage, 0, Word(LevelKind::Up))},
        {"VOLT down", Make(C::SetVoltage, 0, Word(LevelKind::Down))},
        {"CURR MAX", Make(C::SetCurrent, 0, Word(LevelKind::Maximum))},
        {"VOLT? MIN", Make(C::VoltageQuery, 0, Word(LevelKind::Minimum))},
        {"SOUR2:VOLT? max", Make(C::VoltageQuery, 2, Word(LevelKind::Maximum))},
        {"CURR? MAXIMUM", Make(C::CurrentQuery, 0, Word(LevelKind::Maximum))},
        {"CURR?", Make(C::CurrentQuery)},
    });
}

// A channel given as a parameter lands where a header's channel number would: "INST CH1",
// "INST:NSEL 1" and "MEAS:POW? (@1)" all put 1 there. States and modes leave that place 0 and
// travel as the value.
TEST(Parameters, StatesChannelsAndModes)
{
    ExpectEach({
        {"OUTP ON", Make(C::SetOutput, 0, true)},
        {"OUTP off", Make(C::SetOutput, 0, false)},
        {"OUTP 1", Make(C::SetOutput, 0, true)},
        {"OUTP 0", Make(C::SetOutput, 0, false)},
        {"INST CH1", Make(C::SelectChannel, 1)},
        {"INST ch2", Make(C::SelectChannel, 2)},
        {"INST:NSEL 1", Make(C::SelectChannel, 1)},
        {"INST:NSEL 2.0", Make(C::SelectChannel, 2)},
        {"MEAS:VOLT? CH1", Make(C::MeasureVoltage, 1)},
        {"MEAS:CURR? ch2", Make(C::MeasureCurrent, 2)},
        {"MEAS:POW? (@1)", Make(C::MeasurePower, 1)},
        {"FETC:VOLT? (@2)", Make(C::FetchVoltage, 2)},
        {"FETC:CURR? ( @ 2 )", Make(C::FetchCurrent, 2)},
        {"OUTP:MODE IND", Make(C::SetMode, 0, ChannelMode::Independent)},
        {"OUTP:MODE INDependent", Make(C::SetMode, 0, ChannelMode::Independent)},
        {"OUTP:MODE PAR", Make(C::SetMode, 0, ChannelMode::Parallel)},
        {"OUTP:MODE parallel", Make(C::SetMode, 0, ChannelMode::Parallel)},
        {"OUTP:MODE SER", Make(C::SetMode, 0, ChannelMode::Series)},
        {"OUTP:MODE SERies", Make(C::SetMode, 0, ChannelMode::Series)},
    });
}

TEST(Parameters, WholeNumbersAreRounded)
{
    ExpectEach({
        {"*ESE 0", Make(C::SetEventEnable, 0, 0)},
        {"*ESE 255", Make(C::SetEventEnable, 0, 255)},
        {"*SRE 32.4", Make(C::SetServiceEnable, 0, 32)},
        {"*SRE 3.5", Make(C::SetServiceEnable, 0, 4)},
        {"*SAV 4", Make(C::Save, 0, 4)},
        {"*RCL 1.0E0", Make(C::Recall, 0, 1)},
    });
}

// Here the number follows the colon directly and the digit in the header is the channel:
// "VSET1:12.5" is channel 1 at 12.5. These lines give commands of their own, SupplySetVoltage and
// SupplySetCurrent, so they must not be folded into SetVoltage and SetCurrent.
TEST(Parameters, SupplyNumbers)
{
    ExpectEach({
        {"VSET1:12.5", Make(C::SupplySetVoltage, 1, Value(12.5))},
        {"VSET2:0", Make(C::SupplySetVoltage, 2, Value(0.0))},
        {"VSET1:12.", Make(C::SupplySetVoltage, 1, Value(12.0))},
        {"ISET2:.5", Make(C::SupplySetCurrent, 2, Value(0.5))},
        {"ISET1:1e-05", Make(C::SupplySetCurrent, 1, Value(1e-05))},
        {"VSET1:32.000", Make(C::SupplySetVoltage, 1, Value(32.0))},
    });
}

} // namespace
} // namespace remote
