// SPDX-License-Identifier: GPL-3.0-or-later
// A client's settings, carried out through the user's own actions (control/Actions.h) inside
// RunHandler, as the panel's handlers call them: nothing reaches the port another way. A
// setting that may not act now is refused with nothing sent and nothing changed.

#include "remote/DispatcherCore.h"

#include "control/Actions.h"
#include "control/Init.h"
#include "control/SetpointTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace remote {

namespace {

const char *const kNotLinkedError = "Hardware error; not linked";
const char *const kNoAnswerError = "Hardware error; the supply does not answer";
const char *const kEditedError = "Execution error; being edited at the panel";
const char *const kOtherClientError = "Command protected; another client controls the supply";
const char *const kFollowsText = "channel 2 follows channel 1 in this mode";

// The number as a user would type it: plain decimal, C locale, as many digits as it needs.
std::string TypedText(double value)
{
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0");
}

bool Linked()
{
    return ControlState.Linked && !ControlState.DeviceLost;
}

// Whether the mode the supply holds leaves the field to follow channel 1, as the panel then
// disables it.
bool FollowsChannel1(Field field)
{
    const int mode = ModeForTrackCommand(ControlState.TrackCommand);
    if (mode == opTrackParallel)
        return field == Field::Edit7 || field == Field::Edit8;
    if (mode == opTrackSeries)
        return field == Field::Edit7;
    return false;
}

// An action's outcome as the client's error, when it was not carried out; true when it was
// (or was deferred to the poll).
bool ReportOutcome(Client &client, const ActionResult &result)
{
    switch (result.outcome) {
    case Outcome::Done:
    case Outcome::Deferred: return true;
    case Outcome::NotLinked:
        client.status.Report(-240, ControlState.TimedOut ? kNoAnswerError : kNotLinkedError);
        return false;
    case Outcome::Refused: break;
    }
    // The setpoint entry's own words for a number beyond the limits.
    if (result.reason.find(" is beyond ") != std::string::npos ||
        result.reason.find(" is below ") != std::string::npos) {
        client.status.Report(ScpiError::DataOutOfRange);
        return false;
    }
    client.status.Report(-221, "Settings conflict; " + result.reason);
    return false;
}

// Runs an action as a window handler runs its body. An action that is abandoned (a handler run
// inside its wait failed) may still have acted at the supply: switching off and a mode change
// send their line whatever fails meanwhile, and give up only afterwards. held, when given, says
// from what the panel then shows whether the supply holds what was asked; without it, an
// abandoned action was given up before its line (a setpoint's only wait is before it), or what
// it did is not known.
ActionResult RunAction(const std::function<ActionResult()> &action,
                       const std::function<bool()> &held = {})
{
    std::optional<ActionResult> result;
    RunHandler([&] { result = action(); });
    if (result)
        return *result;
    if (held)
        return held() ? Done() : Refused("not carried out");
    return Refused("abandoned at the panel");
}

OutputMode ModeOf(ChannelMode mode)
{
    switch (mode) {
    case ChannelMode::Parallel: return OutputMode::Parallel;
    case ChannelMode::Series: return OutputMode::Series;
    case ChannelMode::Independent: break;
    }
    return OutputMode::Independent;
}

} // namespace

bool IsSetting(Command command)
{
    switch (command) {
    case Command::Reset:
    case Command::Save:
    case Command::Recall:
    case Command::SetVoltage:
    case Command::SetCurrent:
    case Command::SetOutput:
    case Command::SetMode:
    case Command::SupplySetVoltage:
    case Command::SupplySetCurrent:
    case Command::SupplyOutput:
    case Command::SupplyTrack:
    case Command::SupplySave:
    case Command::SupplyRecall: return true;
    default: return false;
    }
}

bool IsQuery(Command command)
{
    switch (command) {
    case Command::Identify:
    case Command::EventStatusQuery:
    case Command::EventEnableQuery:
    case Command::StatusByteQuery:
    case Command::ServiceEnableQuery:
    case Command::OperationCompleteQuery:
    case Command::SelfTestQuery:
    case Command::ErrorQuery:
    case Command::VersionQuery:
    case Command::SelectedChannelQuery:
    case Command::SelectedNumberQuery:
    case Command::VoltageQuery:
    case Command::CurrentQuery:
    case Command::OutputQuery:
    case Command::ModeQuery:
    case Command::MeasureVoltage:
    case Command::MeasureCurrent:
    case Command::MeasurePower:
    case Command::FetchVoltage:
    case Command::FetchCurrent:
    case Command::FetchPower:
    case Command::SupplyVoltageQuery:
    case Command::SupplyCurrentQuery:
    case Command::SupplyMeasuredVoltage:
    case Command::SupplyMeasuredCurrent:
    case Command::SupplyStatusQuery: return true;
    default: return false;
    }
}

int ChannelOf(const Client &client, const Request &request)
{
    return request.channel == 1 || request.channel == 2 ? request.channel : client.channel;
}

Field SetpointField(const Client &client, const Request &request, bool voltage)
{
    const bool second = ChannelOf(client, request) == 2;
    if (voltage)
        return second ? Field::Edit7 : Field::Edit5;
    return second ? Field::Edit8 : Field::Edit6;
}

bool RemoteDispatcher::Impl::MayAct(ClientId id, Client &client)
{
    if (controller && *controller != id) {
        client.status.Report(-203, kOtherClientError);
        return false;
    }
    if (authority) {
        const std::string why = authority();
        if (!why.empty()) {
            client.status.Report(-203, why);
            return false;
        }
    }
    SetController(id);
    return true;
}

Ran RemoteDispatcher::Impl::Run(ClientId id, Client &client, PendingLine &line,
                                const Request &request)
{
    if (IsSetting(request.command)) {
        if (!RunSetting(id, client, request))
            client.settingNotLeft = true;
        return Ran::Finished;
    }
    switch (request.command) {
    case Command::OperationComplete:
        if (SettingsLeft(client))
            client.status.Bytes().esr |= StatusBytes::kOperationComplete;
        else
            client.operationCompleteDue = true;
        return Ran::Finished;
    case Command::OperationCompleteQuery:
    case Command::Wait:
    case Command::MeasureVoltage:
    case Command::MeasureCurrent:
    case Command::MeasurePower: return BeginWait(client, request);
    case Command::ClearStatus:
        client.status.Clear();
        client.settingNotLeft = false;
        return Ran::Finished;
    case Command::SetEventEnable:
        client.status.Bytes().ese = static_cast<uint8_t>(std::get<int>(request.argument));
        return Ran::Finished;
    case Command::SetServiceEnable:
        client.status.Bytes().sre = static_cast<uint8_t>(std::get<int>(request.argument));
        return Ran::Finished;
    case Command::SelectChannel: client.channel = ChannelOf(client, request); return Ran::Finished;
    case Command::ReleaseLock:
        if (controller == id)
            SetController(std::nullopt);
        return Ran::Finished;
    default: break;
    }
    line.replies.push_back(Answer(client, request));
    return Ran::Finished;
}

bool RemoteDispatcher::Impl::RunSetting(ClientId id, Client &client, const Request &request)
{
    if (!MayAct(id, client))
        return false;
    const Command command = request.command;
    if (command == Command::Reset) {
        // The client's own state first: its error queue would otherwise lose what follows. Its
        // settings still waiting for the poll stay its own: they may yet go out or fail, and
        // what becomes of them is reported after the reset.
        client.status.Clear();
        client.channel = 1;
        client.operationCompleteDue = false;
        client.settingNotLeft = false;
        if (Linked() && ControlState.OutputOn) {
            bool written = false;
            return ReportOutcome(
                client,
                RunAction([&written] { return SwitchOutput(false, Actor::Remote, &written); },
                          [&written] { return written && !ControlState.OutputOn; }));
        }
        return true;
    }
    if (!Linked()) {
        client.status.Report(-240, kNotLinkedError);
        return false;
    }
    // The countdown has run: nothing goes out for a client until the user links again.
    if (ControlState.TimedOut) {
        client.status.Report(-240, kNoAnswerError);
        return false;
    }
    switch (command) {
    case Command::SetOutput:
    case Command::SupplyOutput: {
        const bool on = std::get<bool>(request.argument);
        bool written = false;
        return ReportOutcome(
            client, RunAction([on, &written] { return SwitchOutput(on, Actor::Remote, &written); },
                              [on, &written] { return written && ControlState.OutputOn == on; }));
    }
    case Command::SetMode:
    case Command::SupplyTrack: {
        const OutputMode mode = ModeOf(std::get<ChannelMode>(request.argument));
        return ReportOutcome(client,
                             RunAction([mode] { return SelectMode(mode, Actor::Remote); },
                                       [mode] {
                                           return ModeForTrackCommand(ControlState.TrackCommand) ==
                                                  ModeCode(mode);
                                       }));
    }
    case Command::Save:
    case Command::SupplySave: {
        const std::string slot = std::to_string(std::get<int>(request.argument));
        bool written = false;
        return ReportOutcome(
            client,
            RunAction([&slot, &written] { return SaveToSlot(slot, Actor::Remote, &written); },
                      [&written] { return written; }));
    }
    case Command::Recall:
    case Command::SupplyRecall: {
        const std::string slot = std::to_string(std::get<int>(request.argument));
        bool written = false;
        return ReportOutcome(
            client,
            RunAction([&slot, &written] { return RecallSlot(slot, {}, Actor::Remote, &written); },
                      [&written] { return written; }));
    }
    default: break;
    }

    const bool voltage = command == Command::SetVoltage || command == Command::SupplySetVoltage;
    const Field field = SetpointField(client, request, voltage);
    const SetpointRow *row = SetpointRowFor(field);
    const Level level = std::get<Level>(request.argument);
    if (!row)
        return false;
    std::string text;
    switch (level.kind) {
    case LevelKind::Value:
        if (!std::isfinite(level.value) || !WithinSetpointLimit(*row, level.value)) {
            client.status.Report(ScpiError::DataOutOfRange);
            return false;
        }
        text = TypedText(level.value);
        break;
    case LevelKind::Minimum:
    case LevelKind::Default: text = "0"; break;
    case LevelKind::Maximum: text = TypedText(SetpointLimit(*row)); break;
    case LevelKind::Up:
    case LevelKind::Down: break;
    }
    if (Panel().FieldEdited(field)) {
        client.status.Report(-200, kEditedError);
        return false;
    }
    if (FollowsChannel1(field)) {
        client.status.Report(-221, std::string("Settings conflict; ") + kFollowsText);
        return false;
    }
    ActionResult result;
    if (level.kind == LevelKind::Up || level.kind == LevelKind::Down) {
        const bool up = level.kind == LevelKind::Up;
        result = RunAction([field, up] { return StepSetpoint(field, up, Actor::Remote); },
                           [] { return false; });
    } else {
        result = RunAction([field, &text] { return EnterSetpoint(field, text, Actor::Remote); },
                           [] { return false; });
    }
    const bool taken = ReportOutcome(client, result);
    // One entry a field: the client's own later change to it replaces the earlier one, which
    // then leaves with it (deferred too) or is held by the supply already (done).
    auto mine =
        std::find_if(client.deferred.begin(), client.deferred.end(),
                     [field](const DeferredSetting &setting) { return setting.field == field; });
    if (result.outcome == Outcome::Deferred) {
        const uint64_t change = ControlState.PendingSetpoint.Latest(field);
        if (mine != client.deferred.end())
            mine->change = change;
        else
            client.deferred.push_back({field, change});
    } else if (result.outcome == Outcome::Done && mine != client.deferred.end()) {
        client.deferred.erase(mine);
    }
    return taken;
}

} // namespace remote
