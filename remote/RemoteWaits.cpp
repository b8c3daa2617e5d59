// SPDX-License-Identifier: GPL-3.0-or-later
// Waits that hold a client's later requests back: *WAI and *OPC? until every earlier setting
// of the client has left the port as a whole line, MEAS until then and for a poll cycle begun
// after it. A setting left at once when its action returned Done; one deferred to the poll has
// left once nothing waits for its field any more and no line of it is on its way.

#include "remote/DispatcherCore.h"

#include "control/Init.h"
#include "control/SupplyReplies.h"

#include <algorithm>

namespace remote {

namespace {

const char *const kOutputOffError = "Settings conflict; output off";
const char *const kNotLinkedError = "Hardware error; not linked";
const char *const kStaleError = "Data corrupt or stale";

bool Linked()
{
    return ControlState.Linked && !ControlState.DeviceLost;
}

} // namespace

bool RemoteDispatcher::Impl::SettingsLeft(Client &client)
{
    auto &fields = client.deferred;
    fields.erase(std::remove_if(fields.begin(), fields.end(),
                                [](Field field) {
                                    return ControlState.PendingSetpoint.Of(field) == opIdle &&
                                           !ControlState.PendingSetpoint.Sending(field);
                                }),
                 fields.end());
    return fields.empty();
}

Ran RemoteDispatcher::Impl::BeginWait(Client &client, const Request &request)
{
    ClientWait wait;
    wait.request = request;
    if (request.command == Command::OperationCompleteQuery || request.command == Command::Wait) {
        wait.kind = WaitKind::Departure;
    } else {
        if (!Linked()) {
            client.status.Report(-240, kNotLinkedError);
            client.lines.front().replies.push_back(kNotANumber);
            return Ran::Finished;
        }
        if (!ControlState.OutputOn) {
            client.status.Report(-221, kOutputOffError);
            client.lines.front().replies.push_back(kNotANumber);
            return Ran::Finished;
        }
        wait.kind = WaitKind::Sample;
        wait.deadline = Clock::now() + std::chrono::milliseconds(sampleDeadlineMs);
    }
    client.wait = wait;
    // The settings may have left already: the answer then comes within this turn's pump.
    return Ran::Waits;
}

bool RemoteDispatcher::Impl::CheckWaits()
{
    bool ended = false;
    for (auto &[id, owned] : clients) {
        Client &client = *owned;
        if (client.gone)
            continue;
        if (client.operationCompleteDue && SettingsLeft(client)) {
            client.operationCompleteDue = false;
            client.status.Bytes().esr |= StatusBytes::kOperationComplete;
        }
        ClientWait &wait = client.wait;
        if (wait.kind == WaitKind::None || client.lines.empty())
            continue;
        std::optional<std::string> answer;
        if (wait.kind == WaitKind::Departure) {
            if (SettingsLeft(client) || !Linked())
                answer = wait.request.command == Command::Wait ? "" : "1";
        } else if (!Linked()) {
            client.status.Report(-240, kNotLinkedError);
            answer = kNotANumber;
        } else if (!ControlState.OutputOn) {
            client.status.Report(-221, kOutputOffError);
            answer = kNotANumber;
        } else if (wait.sample) {
            answer = Reading(client, wait.request, *wait.sample, false);
        } else if (Clock::now() > wait.deadline) {
            client.status.Report(-230, kStaleError);
            answer = kNotANumber;
        } else if (!wait.departed && SettingsLeft(client)) {
            wait.departed = true;
            wait.queriesBefore = QueriesWritten();
        }
        if (!answer)
            continue;
        PendingLine &line = client.lines.front();
        if (!answer->empty())
            line.replies.push_back(*answer);
        ++line.next;
        client.wait = ClientWait();
        // Its later requests have waited for the client, not for the panel.
        for (PendingLine &later : client.lines)
            later.ready = std::max(later.ready, Clock::now());
        ended = true;
    }
    return ended;
}

void RemoteDispatcher::Impl::NoteSample(const TSample &sample)
{
    latest = sample;
    latestDrops = UnlinkedDrops();
    for (auto &[id, client] : clients) {
        ClientWait &wait = client->wait;
        if (wait.kind == WaitKind::Sample && wait.departed && !wait.sample &&
            sample.firstQuery > wait.queriesBefore)
            wait.sample = sample;
    }
    SchedulePump();
}

} // namespace remote
