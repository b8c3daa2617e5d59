// SPDX-License-Identifier: GPL-3.0-or-later
// The answers to a client's queries, from what the poll and the link have read: no query of its
// own goes to the supply. Numbers as the panel shows them for the selected model; the supply's
// own queries as the supply writes its replies.

#include "remote/DispatcherCore.h"

#include "control/Init.h"
#include "control/SetpointTable.h"
#include "control/SupplyReplies.h"
#include "psu/Version.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace remote {

namespace {

const char *const kStaleError = "Data corrupt or stale";

std::string Fixed(double value, int decimals)
{
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, result.ptr);
    if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-')
        text.erase(0, 1);
    return text;
}

// Commas part the identity's fields: any inside one become blanks.
std::string IdentityField(std::string text)
{
    std::replace(text.begin(), text.end(), ',', ' ');
    return text.empty() ? std::string("0") : text;
}

std::string Unanswered(Client &client, int code, const char *text)
{
    client.status.Report(code, text);
    return kNotANumber;
}

bool Fresh(Clock::time_point at)
{
    return Clock::now() - at <= std::chrono::milliseconds(kReadingStaleMs);
}

// The status reply as the panel shows it: the output state and the mode it holds now, and while
// the output is on, read since its latest switch-on and as recently as the panel's readings must
// be. A switch of the output or a mode change the panel made since makes the reply no longer
// current: an "on" from before an off and on again says nothing of the supply now.
bool StatusCurrent(const std::string &status)
{
    const std::optional<bool> output = SampleOutput(status);
    const std::optional<OutputMode> mode = SampleMode(status);
    if (!output || *output != ControlState.OutputOn || !mode ||
        ModeCode(*mode) != ModeForTrackCommand(ControlState.TrackCommand))
        return false;
    const Clock::time_point read = StatusReplyTime();
    return !ControlState.OutputOn || (read >= ControlState.OutputOnSince && Fresh(read));
}

} // namespace

std::string ModelNumber(double value)
{
    std::string text = FormatForModel(value);
    if (text.empty())
        return Fixed(value, 3);
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

std::string SupplyNumber(double value)
{
    return Fixed(value, 3);
}

std::string RemoteDispatcher::Impl::Fetch(Client &client, const Request &request, bool supplyForm)
{
    // A reading is current as the panel's readouts show it: taken while the output has been on
    // since its latest switch-on (switching off, and so a mode change or a save with the output
    // on, empties the readouts), and not older than the panel greys a reading.
    if (!latest || latestDrops != UnlinkedDrops() || !ControlState.OutputOn ||
        latest->monotonic < ControlState.OutputOnSince || !Fresh(latest->monotonic))
        return Unanswered(client, -230, kStaleError);
    return Reading(client, request, *latest, supplyForm);
}

std::string Reading(Client &client, const Request &request, const TSample &sample, bool supplyForm)
{
    const int channel = ChannelOf(client, request);
    const bool current = request.command == Command::FetchCurrent ||
                         request.command == Command::MeasureCurrent ||
                         request.command == Command::SupplyMeasuredCurrent;
    const bool power =
        request.command == Command::FetchPower || request.command == Command::MeasurePower;
    std::optional<double> value;
    if (power) {
        value = sample.Power(channel);
    } else {
        const Field field = channel == 2 ? (current ? Field::Edit4 : Field::Edit3)
                                         : (current ? Field::Edit2 : Field::Edit1);
        value = sample.Value(QuantityOf(field));
    }
    if (!value)
        return Unanswered(client, -230, kStaleError);
    return supplyForm ? SupplyNumber(*value) : ModelNumber(*value);
}

std::string RemoteDispatcher::Impl::Answer(Client &client, const Request &request)
{
    switch (request.command) {
    case Command::Identify: {
        const ModelProfile *model = CurrentModel();
        return std::string("psupanel,") + IdentityField(model ? model->caption : "") + "," +
               IdentityField(SupplyIdentity()) + "," + PSU_VERSION;
    }
    case Command::EventStatusQuery: return std::to_string(client.status.Bytes().TakeEventStatus());
    case Command::EventEnableQuery: return std::to_string(client.status.Bytes().ese);
    case Command::StatusByteQuery: return std::to_string(client.status.StatusByte());
    case Command::ServiceEnableQuery: return std::to_string(client.status.Bytes().sre);
    case Command::SelfTestQuery: return "0";
    case Command::ErrorQuery: return client.status.NextErrorReply();
    case Command::VersionQuery: return "1999.0";
    case Command::SelectedChannelQuery: return client.channel == 2 ? "CH2" : "CH1";
    case Command::SelectedNumberQuery: return client.channel == 2 ? "2" : "1";
    case Command::OutputQuery: return ControlState.OutputOn ? "1" : "0";
    case Command::ModeQuery:
        switch (ModeForTrackCommand(ControlState.TrackCommand)) {
        case opTrackParallel: return "PAR";
        case opTrackSeries: return "SER";
        default: return "IND";
        }
    case Command::VoltageQuery:
    case Command::CurrentQuery:
    case Command::SupplyVoltageQuery:
    case Command::SupplyCurrentQuery: {
        const bool voltage = request.command == Command::VoltageQuery ||
                             request.command == Command::SupplyVoltageQuery;
        const bool supplyForm = request.command == Command::SupplyVoltageQuery ||
                                request.command == Command::SupplyCurrentQuery;
        const SetpointRow *row = SetpointRowFor(SetpointField(client, request, voltage));
        if (const Level *level = std::get_if<Level>(&request.argument)) {
            if (level->kind == LevelKind::Maximum)
                return ModelNumber(SetpointLimit(*row));
            if (level->kind == LevelKind::Minimum || level->kind == LevelKind::Default)
                return ModelNumber(0);
        }
        const std::optional<double> held = ControlState.HeldSetpoint(row->field);
        if (!held)
            return Unanswered(client, -230, kStaleError);
        return supplyForm ? SupplyNumber(*held) : ModelNumber(*held);
    }
    case Command::FetchVoltage:
    case Command::FetchCurrent:
    case Command::FetchPower: return Fetch(client, request, false);
    case Command::SupplyMeasuredVoltage:
    case Command::SupplyMeasuredCurrent: return Fetch(client, request, true);
    case Command::SupplyStatusQuery: {
        const std::string status = LatestStatusReply();
        return StatusCurrent(status) ? status : Unanswered(client, -230, kStaleError);
    }
    default: break;
    }
    return Unanswered(client, -200, "Execution error; not a query");
}

} // namespace remote
