// SPDX-License-Identifier: GPL-3.0-or-later
// Which request each header form stands for: long and short forms, case, optional nodes, numeric
// suffixes, common commands, the supply's own lines and several commands on one line.
#include "remote/ScpiParser.h"
#include "tests/remote/RequestPrinting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace remote {
namespace {

using C = Command;

struct LineCase
{
    std::string line;
    // In the order of the commands on the line. Empty for a line that holds no command.
    std::vector<Request> expected;
};

// Shared by the tables below, for lines that must parse without an error. The checks are not
// fatal, so one bad line does not hide the results of those after it.
void ExpectRequests(const std::vector<LineCase> &cases)
{
    for (const LineCase &c : cases) {
        // Adds the line's text to a failure, which would otherwise point only to this shared loop.
        SCOPED_TRACE("line: " + c.line);
        const ParsedLine parsed = ParseLine(c.line);
        // The error is read only when the check fails, and it then holds a value, because
        // GoogleTest evaluates the streamed part only on failure.
        EXPECT_FALSE(parsed.error.has_value()) << static_cast<int>(*parsed.error);
        // Compares the whole list, so an extra request, a changed order or a wrong channel fails
        // as much as a wrong command.
        EXPECT_EQ(parsed.requests, c.expected);
    }
}

TEST(Headers, CommonCommandsInAnyCase)
{
    // In Make the channel follows the command and the parameter comes third. These commands
    // concern no channel, so 0 fills that place where a parameter follows.
    ExpectRequests({
        {"*IDN?", {Make(C::Identify)}},
        {"*idn?", {Make(C::Identify)}},
        {"*RST", {Make(C::Reset)}},
        {"*cls", {Make(C::ClearStatus)}},
        {"*ESR?", {Make(C::EventStatusQuery)}},
        {"*ESE 32", {Make(C::SetEventEnable, 0, 32)}},
        {"*ESE?", {Make(C::EventEnableQuery)}},
        {"*STB?", {Make(C::StatusByteQuery)}},
        {"*SRE 16", {Make(C::SetServiceEnable, 0, 16)}},
        {"*SRE?", {Make(C::ServiceEnableQuery)}},
        {"*OPC", {Make(C::OperationComplete)}},
        {"*OPC?", {Make(C::OperationCompleteQuery)}},
        {"*WAI", {Make(C::Wait)}},
        {"*TST?", {Make(C::SelfTestQuery)}},
        {"*SAV 1", {Make(C::Save, 0, 1)}},
        {"*rcl 4", {Make(C::Recall, 0, 4)}},
    });
}

TEST(Headers, LongShortFormsAndOptionalNodes)
{
    // Channel 0 means that the header named no channel. It must stay 0 here and not become 1,
    // since SOUR1:VOLT gives 1 and the two are different requests.
    const Level five = Value(5.0);
    // Optional nodes can be left out one by one: VOLT:AMPL skips two levels and still means VOLT.
    // INST CH2 and INST:NSEL 2 give the same request, but their queries differ, one for the
    // selected channel and one for its number. MEAS and FETC also stay separate commands.
    ExpectRequests({
        {"SYST:ERR?", {Make(C::ErrorQuery)}},
        {"SYSTem:ERRor:NEXT?", {Make(C::ErrorQuery)}},
        {"system:error:next?", {Make(C::ErrorQuery)}},
        {"SySt:ErR?", {Make(C::ErrorQuery)}},
        {"SYST:VERS?", {Make(C::VersionQuery)}},
        {"SYSTEM:LOCK:RELEASE", {Make(C::ReleaseLock)}},
        {"SYST:LOCK:REL", {Make(C::ReleaseLock)}},
        {"INST CH2", {Make(C::SelectChannel, 2)}},
        {"INSTrument:SELect CH1", {Make(C::SelectChannel, 1)}},
        {"INST?", {Make(C::SelectedChannelQuery)}},
        {"INST:SEL?", {Make(C::SelectedChannelQuery)}},
        {"INST:NSEL 2", {Make(C::SelectChannel, 2)}},
        {"INSTRUMENT:NSELECT?", {Make(C::SelectedNumberQuery)}},
        {"VOLT 5", {Make(C::SetVoltage, 0, five)}},
        {"VOLTAGE 5", {Make(C::SetVoltage, 0, five)}},
        {"volt:lev 5", {Make(C::SetVoltage, 0, five)}},
        {"VOLT:IMM 5", {Make(C::SetVoltage, 0, five)}},
        {"VOLT:AMPL 5", {Make(C::SetVoltage, 0, five)}},
        {"SOUR:VOLT:LEV:IMM:AMPL 5", {Make(C::SetVoltage, 0, five)}},
        {"SOURce:VOLTage:LEVel:IMMediate:AMPLitude 5", {Make(C::SetVoltage, 0, five)}},
        {"VOLT?", {Make(C::VoltageQuery)}},
        {"SOUR:VOLT:LEV?", {Make(C::VoltageQuery)}},
        {"CURR 5", {Make(C::SetCurrent, 0, five)}},
        {"current:level:immediate 5", {Make(C::SetCurrent, 0, five)}},
        {"CURR?", {Make(C::CurrentQuery)}},
        {"OUTP ON", {Make(C::SetOutput, 0, true)}},
        {"OUTPut:STATe OFF", {Make(C::SetOutput, 0, false)}},
        {"OUTP?", {Make(C::OutputQuery)}},
        {"OUTP:STAT?", {Make(C::OutputQuery)}},
        {"OUTP:MODE SER", {Make(C::SetMode, 0, ChannelMode::Series)}},
        {"OUTPUT:MODE?", {Make(C::ModeQuery)}},
        {"MEAS:VOLT?", {Make(C::MeasureVoltage)}},
        {"MEASure:SCALar:VOLTage:DC?", {Make(C::MeasureVoltage)}},
        {"meas:scal:curr?", {Make(C::MeasureCurrent)}},
        {"MEAS:CURR:DC?", {Make(C::MeasureCurrent)}},
        {"MEAS:POW?", {Make(C::MeasurePower)}},
        {"MEASURE:POWER:DC?", {Make(C::MeasurePower)}},
        {"FETC:VOLT?", {Make(C::FetchVoltage)}},
        {"FETCh:SCALar:CURRent:DC?", {Make(C::FetchCurrent)}},
        {"FETCH:POW?", {Make(C::FetchPower)}},
    });
}

TEST(Headers, NumericSuffixes)
{
    const Level one = Value(1.0);
    // Only the suffix on SOUR becomes the request's channel. It is read as a number, so SOUR02 is
    // channel 2. The 1 in OUTP1 or VOLT1 leaves the channel at 0.
    ExpectRequests({
        {"SOUR1:VOLT 1", {Make(C::SetVoltage, 1, one)}},
        {"SOURce2:VOLTage 1", {Make(C::SetVoltage, 2, one)}},
        {"sour2:curr:lev 1", {Make(C::SetCurrent, 2, one)}},
        {"SOUR2:VOLT?", {Make(C::VoltageQuery, 2)}},
        {"SOUR02:VOLT 1", {Make(C::SetVoltage, 2, one)}},
        // A suffix of 1 on a node that takes none is the node itself.
        {"OUTP1 ON", {Make(C::SetOutput, 0, true)}},
        {"VOLT1:LEV1 1", {Make(C::SetVoltage, 0, one)}},
        {"MEAS1:VOLT?", {Make(C::MeasureVoltage)}},
    });
}

TEST(Headers, TheSupplysOwnLines)
{
    // In these lines the digit belongs to the name and the colon comes before a value, not a
    // further node: VSET1:12.5 is channel 1 at 12.5. In OUT, TRACK, SAV and RCL the digit is the
    // parameter, so the channel stays 0. They give commands of their own, so SAV1 is SupplySave
    // while *SAV 1 is Save.
    ExpectRequests({
        {"VSET1:12.5", {Make(C::SupplySetVoltage, 1, Value(12.5))}},
        {"VSET2:0.5", {Make(C::SupplySetVoltage, 2, Value(0.5))}},
        {"ISET1:1.25", {Make(C::SupplySetCurrent, 1, Value(1.25))}},
        {"ISET2:3", {Make(C::SupplySetCurrent, 2, Value(3.0))}},
        {"vset1:1", {Make(C::SupplySetVoltage, 1, Value(1.0))}},
        {"VSET1?", {Make(C::SupplyVoltageQuery, 1)}},
        {"VSET2?", {Make(C::SupplyVoltageQuery, 2)}},
        {"ISET1?", {Make(C::SupplyCurrentQuery, 1)}},
        {"ISET2?", {Make(C::SupplyCurrentQuery, 2)}},
        {"VOUT1?", {Make(C::SupplyMeasuredVoltage, 1)}},
        {"VOUT2?", {Make(C::SupplyMeasuredVoltage, 2)}},
        {"IOUT1?", {Make(C::SupplyMeasuredCurrent, 1)}},
        {"IOUT2?", {Make(C::SupplyMeasuredCurrent, 2)}},
        {"OUT1", {Make(C::SupplyOutput, 0, true)}},
        {"OUT0", {Make(C::SupplyOutput, 0, false)}},
        {"TRACK0", {Make(C::SupplyTrack, 0, ChannelMode::Independent)}},
        {"TRACK1", {Make(C::SupplyTrack, 0, ChannelMode::Series)}},
        {"TRACK2", {Make(C::SupplyTrack, 0, ChannelMode::Parallel)}},
        {"SAV1", {Make(C::SupplySave, 0, 1)}},
        {"SAV4", {Make(C::SupplySave, 0, 4)}},
        {"RCL1", {Make(C::SupplyRecall, 0, 1)}},
        {"RCL4", {Make(C::SupplyRecall, 0, 4)}},
        {"STATUS?", {Make(C::SupplyStatusQuery)}},
        {"*IDN?", {Make(C::Identify)}},
    });
}

TEST(Headers, SeveralCommandsOnALine)
{
    const Level five = Value(5.0);
    const Level one = Value(1.0);
    // A command's last node is dropped to get the path for the next. After SOUR2:VOLT 5 the path
    // is SOUR2, so CURR 1 sets channel 2, and after OUTP:MODE SER a bare MODE? is found below
    // OUTP. With a leading colon, CURR 1 loses the suffix and gets channel 0. A tab or a carriage
    // return counts as a blank, and a final semicolon adds no request.
    ExpectRequests({
        // Each command after ';' continues below the path of the one before.
        {"SOUR2:VOLT 5;CURR 1", {Make(C::SetVoltage, 2, five), Make(C::SetCurrent, 2, one)}},
        {"VOLT 5;CURR 1", {Make(C::SetVoltage, 0, five), Make(C::SetCurrent, 0, one)}},
        {"MEAS:VOLT?;CURR?;POW?",
         {Make(C::MeasureVoltage), Make(C::MeasureCurrent), Make(C::MeasurePower)}},
        {"SYST:ERR?;VERS?", {Make(C::ErrorQuery), Make(C::VersionQuery)}},
        {"OUTP:MODE SER;MODE?", {Make(C::SetMode, 0, ChannelMode::Series), Make(C::ModeQuery)}},
        // A leading ':' starts again at the root.
        {"SOUR2:VOLT 5;:CURR 1", {Make(C::SetVoltage, 2, five), Make(C::SetCurrent, 0, one)}},
        {"MEAS:VOLT?;:OUTP?", {Make(C::MeasureVoltage), Make(C::OutputQuery)}},
        {":VOLT 5", {Make(C::SetVoltage, 0, five)}},
        // Common commands leave the path alone.
        {"SOUR2:VOLT 5;*OPC;CURR 1",
         {Make(C::SetVoltage, 2, five), Make(C::OperationComplete), Make(C::SetCurrent, 2, one)}},
        {"*RST;*CLS;*OPC?",
         {Make(C::Reset), Make(C::ClearStatus), Make(C::OperationCompleteQuery)}},
        {"VSET1:5;ISET1:1",
         {Make(C::SupplySetVoltage, 1, five), Make(C::SupplySetCurrent, 1, one)}},
        {"OUT1;STATUS?", {Make(C::SupplyOutput, 0, true), Make(C::SupplyStatusQuery)}},
        // Blanks around commands and parameters, and a ';' at the very end.
        {"  VOLT 5 ; CURR\t1 ", {Make(C::SetVoltage, 0, five), Make(C::SetCurrent, 0, one)}},
        {"VOLT 5;", {Make(C::SetVoltage, 0, five)}},
        {"VOLT 5\r", {Make(C::SetVoltage, 0, five)}},
        {"", {}},
        {"   ", {}},
    });
}

// Each line starts at the root, whatever path the line before ended on.
TEST(Headers, PathDoesNotOutliveItsLine)
{
    // Confirms that the first line was accepted, since a line that failed to parse might leave no
    // path behind and prove nothing.
    ASSERT_EQ(ParseLine("SOUR2:VOLT 5").requests.size(), 1u);
    const ParsedLine next = ParseLine("CURR 1");
    ASSERT_FALSE(next.error.has_value());
    // Channel 0 is the point of the test: had the path SOUR2 been kept from the line before, this
    // would be channel 2.
    EXPECT_EQ(next.requests, (std::vector<Request>{Make(C::SetCurrent, 0, Value(1.0))}));
}

} // namespace
} // namespace remote
