// SPDX-License-Identifier: GPL-3.0-or-later
// Waits that hold a client's later requests back: *WAI and *OPC? until every earlier setting
// of the client has left the port as a whole line or is known not to (its reason then in the
// client's error queue), at most for the operation deadline; MEAS until then and for a poll
// cycle begun after it. A setting left at once when its action returned Done; one deferred to
// the poll has left once the line of its change was written whole (TPendingSetpoints keeps what
// became of each change: left, replaced at the panel, refused at its flush, dropped unlinked).

#include "remote/DispatcherCore.h"

#include "control/Init.h"
#include "control/SupplyReplies.h"

#include <algorithm>

namespace remote {

namespace {

const char *const kOutputOffError = "Settings conflict; output off";
const char *const kNotLinkedError = "Hardware error; not linked";
const char *const kNoAnswerError = "Hardware error; the supply does not answer";
const char *const kStaleError = "Data corrupt or stale";
const char *const kReplacedError = "Settings conflict; replaced at the panel before it was sent";
const char *const kNotSentInTimeError = "Execution error; settings not sent in time";

bool Linked()
{
    return ControlState.Linked && !ControlState.DeviceLost;
}

} // namespace

bool RemoteDispatcher::Impl::SettingsLeft(Client &client)
{
    auto &settings = client.deferred;
    const auto ended = [&client](const DeferredSetting &setting) {
        std::string reason;
        switch (ControlState.PendingSetpoint.FateOf(setting.field, setting.change, &reason)) {
        case ChangeFate::Left: return true;
        case ChangeFate::Replaced: client.status.Report(-221, kReplacedError); break;
        case ChangeFate::Refused: client.status.Report(-221, "Settings conflict; " + reason); break;
        case ChangeFate::Unlinked: client.status.Report(-240, kNotLinkedError); break;
        case ChangeFate::Waiting:
            // Still waiting where nothing will send it: no link, or a supply that does not
            // answer.
            if (Linked() && !ControlState.TimedOut)
                return false;
            client.status.Report(-240, Linked() ? kNoAnswerError : kNotLinkedError);
            break;
        }
        client.settingNotLeft = true;
        return true;
    };
    settings.erase(std::remove_if(settings.begin(), settings.end(), ended), settings.end());
    return settings.empty();
}

Ran RemoteDispatcher::Impl::BeginWait(Client &client, const Request &request)
{
    ClientWait wait;
    wait.request = request;
    if (request.command == Command::OperationCompleteQuery || request.command == Command::Wait) {
        wait.kind = WaitKind::Departure;
        wait.deadline = Clock::now() + std::chrono::milliseconds(operationDeadlineMs);
    } else {
        if (!Linked() || ControlState.TimedOut) {
            client.status.Report(-240, Linked() ? kNoAnswerError : kNotLinkedError);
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
        // Each setting's failure is in the queue as soon as it is known, waited for or not.
        const bool settled = SettingsLeft(client);
        if (client.operationCompleteDue && settled) {
            client.operationCompleteDue = false;
            client.status.Bytes().esr |= StatusBytes::kOperationComplete;
        }
        ClientWait &wait = client.wait;
        if (wait.kind == WaitKind::None || client.lines.empty())
            continue;
        std::optional<std::string> answer;
        if (wait.kind == WaitKind::Departure) {
            // Complete once every earlier setting has left or failed, each failure in the
            // queue; at the deadline complete all the same, the wait said in the queue. *OPC?
            // answers 1 only when every one left the port whole.
            const bool late = Clock::now() > wait.deadline;
            if (!settled && late)
                client.status.Report(-200, kNotSentInTimeError);
            if (settled || late) {
                if (wait.request.command == Command::Wait) {
                    answer = "";
                } else {
                    answer = settled && !client.settingNotLeft ? "1" : "0";
                    client.settingNotLeft = false;
                }
            }
        } else if (!Linked() || ControlState.TimedOut) {
            client.status.Report(-240, Linked() ? kNoAnswerError : kNotLinkedError);
            answer = kNotANumber;
        } else if (!ControlState.OutputOn) {
            client.status.Report(-221, kOutputOffError);
            answer = kNotANumber;
        } else if (wait.sample) {
            answer = Reading(client, wait.request, *wait.sample, false);
        } else if (Clock::now() > wait.deadline) {
            client.status.Report(-230, kStaleError);
            answer = kNotANumber;
        } else if (!wait.departed && settled) {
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
