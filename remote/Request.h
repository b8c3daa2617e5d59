// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <variant>

namespace remote {

// What a recognised header asks for. Nothing here is carried out: the actions do that later.
enum class Command {
    // IEEE 488.2 common commands
    Identify,               // *IDN?
    Reset,                  // *RST
    ClearStatus,            // *CLS
    EventStatusQuery,       // *ESR?
    SetEventEnable,         // *ESE <n>, argument int
    EventEnableQuery,       // *ESE?
    StatusByteQuery,        // *STB?
    SetServiceEnable,       // *SRE <n>, argument int
    ServiceEnableQuery,     // *SRE?
    OperationComplete,      // *OPC
    OperationCompleteQuery, // *OPC?
    Wait,                   // *WAI
    SelfTestQuery,          // *TST?
    Save,                   // *SAV <n>, argument int 1..4
    Recall,                 // *RCL <n>, argument int 1..4
    // SCPI tree
    ErrorQuery,           // SYSTem:ERRor[:NEXT]?
    VersionQuery,         // SYSTem:VERSion?
    ReleaseLock,          // SYSTem:LOCK:RELease
    SelectChannel,        // INSTrument[:SELect] CH<n> and INSTrument:NSELect <n>, channel
    SelectedChannelQuery, // INSTrument[:SELect]?
    SelectedNumberQuery,  // INSTrument:NSELect?
    SetVoltage,           // [SOURce[n]:]VOLTage..., argument Level
    VoltageQuery,         // [SOURce[n]:]VOLTage...? [MIN|MAX], argument Level or none
    SetCurrent,           // [SOURce[n]:]CURRent..., argument Level
    CurrentQuery,         // [SOURce[n]:]CURRent...? [MIN|MAX]
    SetOutput,            // OUTPut[:STATe] ON|OFF|1|0, argument bool
    OutputQuery,          // OUTPut[:STATe]?
    SetMode,              // OUTPut:MODE INDependent|PARallel|SERies, argument ChannelMode
    ModeQuery,            // OUTPut:MODE?
    MeasureVoltage,       // MEASure[:SCALar]:VOLTage[:DC]? [channel]
    MeasureCurrent,       // MEASure[:SCALar]:CURRent[:DC]? [channel]
    MeasurePower,         // MEASure[:SCALar]:POWer[:DC]? [channel]
    FetchVoltage,         // FETCh[:SCALar]:VOLTage[:DC]? [channel]
    FetchCurrent,         // FETCh[:SCALar]:CURRent[:DC]? [channel]
    FetchPower,           // FETCh[:SCALar]:POWer[:DC]? [channel]
    // The supply's own lines, for scripts written for its serial protocol
    SupplySetVoltage,      // VSET<n>:<value>, argument Level (a value)
    SupplySetCurrent,      // ISET<n>:<value>
    SupplyVoltageQuery,    // VSET<n>?
    SupplyCurrentQuery,    // ISET<n>?
    SupplyMeasuredVoltage, // VOUT<n>?
    SupplyMeasuredCurrent, // IOUT<n>?
    SupplyOutput,          // OUT1 / OUT0, argument bool
    SupplyTrack,           // TRACK0 / TRACK1 / TRACK2, argument ChannelMode
    SupplySave,            // SAV1..SAV4, argument int
    SupplyRecall,          // RCL1..RCL4, argument int
    SupplyStatusQuery,     // STATUS?
};

// A setting as sent: a number in volts or amperes, or one of the words that stand for one.
enum class LevelKind { Value, Minimum, Maximum, Default, Up, Down };

struct Level
{
    LevelKind kind = LevelKind::Value;
    double value = 0.0; // volts or amperes, for LevelKind::Value only

    bool operator==(const Level &other) const
    {
        return kind == other.kind && (kind != LevelKind::Value || value == other.value);
    }
};

// The order of the supply's TRACK digits: TRACK1 is series, TRACK2 parallel.
enum class ChannelMode { Independent, Series, Parallel };

using Argument = std::variant<std::monostate, Level, bool, int, ChannelMode>;

struct Request
{
    Command command = Command::Identify;
    // The channel the line names (a SOURce or supply header suffix, a channel parameter, the
    // channel INSTrument selects); 0 when it names none and the selected channel is meant.
    int channel = 0;
    Argument argument;

    bool operator==(const Request &other) const
    {
        return command == other.command && channel == other.channel && argument == other.argument;
    }
};

// A readable form for logs and test failures, such as "SetVoltage ch2 12.5".
std::string Describe(const Request &request);
const char *CommandName(Command command);

} // namespace remote
