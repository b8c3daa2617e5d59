// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/Request.h"

#include <sstream>

namespace remote {

// Builds a one-line text form of a parsed request. Describe writes the command's name, then the
// channel if one is named, then whichever argument the variant holds, taking the words for levels
// and modes from the two local helpers. The word functions return string literals, so a caller has
// nothing to free and may keep the pointer.
const char *CommandName(Command command)
{
    switch (command) {
    case Command::Identify: return "Identify";
    case Command::Reset: return "Reset";
    case Command::ClearStatus: return "ClearStatus";
    case Command::EventStatusQuery: return "EventStatusQuery";
    case Command::SetEventEnable: return "SetEventEnable";
    case Command::EventEnableQuery: return "EventEnableQuery";
    case Command::StatusByteQuery: return "StatusByteQuery";
    case Command::SetServiceEnable: return "SetServiceEnable";
    case Command::ServiceEnableQuery: return "ServiceEnableQuery";
    case Command::OperationComplete: return "OperationComplete";
    case Command::OperationCompleteQuery: return "OperationCompleteQuery";
    case Command::Wait: return "Wait";
    case Command::SelfTestQuery: return "SelfTestQuery";
    case Command::Save: return "Save";
    case Command::Recall: return "Recall";
    case Command::ErrorQuery: return "ErrorQuery";
    case Command::VersionQuery: return "VersionQuery";
    case Command::ReleaseLock: return "ReleaseLock";
    case Command::SelectChannel: return "SelectChannel";
    case Command::SelectedChannelQuery: return "SelectedChannelQuery";
    case Command::SelectedNumberQuery: return "SelectedNumberQuery";
    case Command::SetVoltage: return "SetVoltage";
    case Command::VoltageQuery: return "VoltageQuery";
    case Command::SetCurrent: return "SetCurrent";
    case Command::CurrentQuery: return "CurrentQuery";
    case Command::SetOutput: return "SetOutput";
    case Command::OutputQuery: return "OutputQuery";
    case Command::SetMode: return "SetMode";
    case Command::ModeQuery: return "ModeQuery";
    case Command::MeasureVoltage: return "MeasureVoltage";
    case Command::MeasureCurrent: return "MeasureCurrent";
    case Command::MeasurePower: return "MeasurePower";
    case Command::FetchVoltage: return "FetchVoltage";
    case Command::FetchCurrent: return "FetchCurrent";
    case Command::FetchPower: return "FetchPower";
    case Command::SupplySetVoltage: return "SupplySetVoltage";
    case Command::SupplySetCurrent: return "SupplySetCurrent";
    case Command::SupplyVoltageQuery: return "SupplyVoltageQuery";
    case Command::SupplyCurrentQuery: return "SupplyCurrentQuery";
    case Command::SupplyMeasuredVoltage: return "SupplyMeasuredVoltage";
    case Command::SupplyMeasuredCurrent: return "SupplyMeasuredCurrent";
    case Command::SupplyOutput: return "SupplyOutput";
    case Command::SupplyTrack: return "SupplyTrack";
    case Command::SupplySave: return "SupplySave";
    case Command::SupplyRecall: return "SupplyRecall";
    case Command::SupplyStatusQuery: return "SupplyStatusQuery";
    }
    // Reached only by a value that is none of the enumerators, such as one made by a cast. With no
    // default label, compilers that check enum switches can point out an enumerator that has no
    // case.
    return "?";
}

namespace {

// Value maps to an empty word because Describe prints the number itself for that kind and comes
// here only for the others.
const char *LevelWord(LevelKind kind)
{
    switch (kind) {
    case LevelKind::Value: return "";
    case LevelKind::Minimum: return "MIN";
    case LevelKind::Maximum: return "MAX";
    case LevelKind::Default: return "DEF";
    case LevelKind::Up: return "UP";
    case LevelKind::Down: return "DOWN";
    }
    return "?";
}

const char *ModeWord(ChannelMode mode)
{
    switch (mode) {
    case ChannelMode::Independent: return "independent";
    case ChannelMode::Series: return "series";
    case ChannelMode::Parallel: return "parallel";
    }
    return "?";
}

} // namespace

// Each part after the name brings its own leading space, so a part left out leaves no double
// blank. SetVoltage, channel 2 and a Value level of 12.5 give "SetVoltage", " ch2" and " 12.5" in
// turn.
std::string Describe(const Request &request)
{
    std::ostringstream text;
    text << CommandName(request.command);
    if (request.channel != 0)
        text << " ch" << request.channel;
    // get_if matches the exact alternative held, so a bool is not taken for an int. A
    // std::monostate argument matches no branch and adds nothing.
    if (const auto *level = std::get_if<Level>(&request.argument)) {
        // The stream's default precision is six significant digits: 12.3456789 prints as 12.3457,
        // so two unequal levels can read the same here.
        if (level->kind == LevelKind::Value)
            text << ' ' << level->value;
        else
            text << ' ' << LevelWord(level->kind);
    } else if (const auto *on = std::get_if<bool>(&request.argument)) {
        // The parentheses are needed because << binds tighter than ?:.
        text << (*on ? " on" : " off");
    } else if (const auto *number = std::get_if<int>(&request.argument)) {
        text << ' ' << *number;
    } else if (const auto *mode = std::get_if<ChannelMode>(&request.argument)) {
        text << ' ' << ModeWord(*mode);
    }
    return text.str();
}

} // namespace remote
