// SPDX-License-Identifier: GPL-3.0-or-later
// The clients and their turns: one request at a time over all clients in arrival order, only
// while no handler or sequence of the panel runs, a client that waits holding back only its own
// later requests.

#include "remote/DispatcherCore.h"

#include "control/SampleAssembly.h"
#include "control/WaitTiming.h"
#include "remote/ScpiParser.h"

#include <algorithm>

namespace remote {

namespace {

// The tick that looks again at waits and at a panel that was busy.
constexpr int kTickMs = 10;

const char *const kPanelBusyText = "Execution error; panel busy";

} // namespace

// The tick is only set up here; UpdateTick starts it once something waits and stops it when
// nothing does.
RemoteDispatcher::Impl::Impl(RemoteDispatcher &o) : owner(o)
{
    tick.setInterval(kTickMs);
    QObject::connect(&tick, &QTimer::timeout, &owner, [this] { Pump(); });
    // The observer captures this object, so the destructor must remove it before the members it
    // uses go.
    observer = AddSampleObserver([this](const TSample &sample) { NoteSample(sample); });
}

RemoteDispatcher::Impl::~Impl()
{
    RemoveSampleObserver(observer);
}

Client *RemoteDispatcher::Impl::Find(ClientId id)
{
    const auto it = clients.find(id);
    return it == clients.end() ? nullptr : it->second.get();
}

// Pump's loop asks this again before every turn, since a turn may leave the panel waiting.
bool RemoteDispatcher::Impl::Busy() const
{
    return inTurn || UiWaitDepth() > 0;
}

// However many lines arrive before the event loop comes round, one call to Pump is posted. The
// flag is cleared before Pump runs, so a line that comes in during it can post the next call.
void RemoteDispatcher::Impl::SchedulePump()
{
    if (pumpScheduled)
        return;
    pumpScheduled = true;
    QTimer::singleShot(0, &owner, [this] {
        pumpScheduled = false;
        Pump();
    });
}

void RemoteDispatcher::Impl::UpdateTick()
{
    // Lines of a client that is gone do not count, since RunOneTurn passes them over and they
    // would keep the tick running for nothing.
    const bool needed = std::any_of(clients.begin(), clients.end(), [](const auto &entry) {
        return (!entry.second->gone && !entry.second->lines.empty()) ||
               entry.second->wait.kind != WaitKind::None || entry.second->operationCompleteDue ||
               !entry.second->deferred.empty();
    });
    if (needed && !tick.isActive())
        tick.start();
    else if (!needed && tick.isActive())
        tick.stop();
}

void RemoteDispatcher::Impl::Pump()
{
    // Inside a turn the lines are being worked on: a nested call leaves them alone.
    if (inTurn)
        return;
    // Nothing may run now, yet lines past their deadline still get their busy answer. The tick
    // stays on to look again, as the end of the panel's wait is not signalled here.
    if (UiWaitDepth() > 0) {
        ExpireWaitingLines();
        UpdateTick();
        return;
    }
    // Waits are looked at before the first turn and after each one, because a wait that ends makes
    // its client's next line eligible.
    CheckWaits();
    while (!Busy() && RunOneTurn()) {
        CheckWaits();
    }
    UpdateTick();
}

bool RemoteDispatcher::Impl::RunOneTurn()
{
    // The oldest line of a client that is not waiting.
    ClientId chosen = 0;
    // A chosen of 0 stands for no client, so 0 must not be used as a client's id.
    uint64_t oldest = 0;
    for (const auto &[id, client] : clients) {
        if (client->gone || client->wait.kind != WaitKind::None || client->lines.empty())
            continue;
        const uint64_t order = client->lines.front().order;
        if (chosen == 0 || order < oldest) {
            chosen = id;
            oldest = order;
        }
    }
    if (chosen == 0)
        return false;
    Client *client = Find(chosen);
    PendingLine &line = client->lines.front();
    // A line whose last request has run is finished by a later call, not by the one that ran it.
    // If that request left the client waiting, the replies are thus held until the wait is over.
    if (line.next >= line.requests.size()) {
        FinishLine(chosen);
        return true;
    }
    if (Clock::now() - line.ready > std::chrono::milliseconds(busyDeadlineMs)) {
        AnswerBusy(*client, line);
        FinishLine(chosen);
        return true;
    }
    const Request request = line.requests[line.next];
    inTurn = true;
    active = chosen;
    // Events served during the run may bring lines, clients or a disconnect. The pointer holds all
    // the same: Disconnected only marks the active client as gone, and a nested Pump returns at
    // once, so the front line is not popped.
    const Ran ran = Run(chosen, *client, line, request);
    inTurn = false;
    active = 0;
    // The client may have gone while the turn waited.
    if (client->gone) {
        clients.erase(chosen);
        return true;
    }
    // With any other result next is not advanced here, so the request is not counted as done.
    if (ran == Ran::Finished)
        ++client->lines.front().next;
    return true;
}

void RemoteDispatcher::Impl::FinishLine(ClientId id)
{
    Client *client = Find(id);
    if (!client || client->lines.empty())
        return;
    // The line leaves the queue before its errors are reported and its reply is sent. The errors
    // follow arrival order: first the line's own, then those of later lines that had nothing to
    // run.
    PendingLine line = std::move(client->lines.front());
    client->lines.pop_front();
    if (line.error)
        client->status.Report(*line.error);
    for (const ScpiError error : line.laterErrors)
        client->status.Report(error);
    // Replies "1" and "2" go out in one call as "1;2"; a line without queries sends nothing.
    if (!line.replies.empty()) {
        std::string joined;
        for (const std::string &part : line.replies)
            joined += (joined.empty() ? "" : ";") + part;
        if (client->reply)
            client->reply(joined);
    }
}

// Replies already gathered are kept. With three requests and next at 1, a setting and a query
// remaining give two errors and one not-a-number, so each query still has its place in the reply.
void RemoteDispatcher::Impl::AnswerBusy(Client &client, PendingLine &line)
{
    for (; line.next < line.requests.size(); ++line.next) {
        const Request &request = line.requests[line.next];
        client.status.Report(-200, kPanelBusyText + std::string());
        if (IsQuery(request.command))
            line.replies.push_back(kNotANumber);
    }
}

void RemoteDispatcher::Impl::ExpireWaitingLines()
{
    const auto deadline = std::chrono::milliseconds(busyDeadlineMs);
    for (auto &[id, client] : clients) {
        // FinishLine pops the front line, which moves the loop on. It can stop at the first line
        // still in time, as those behind it arrived later.
        while (client->wait.kind == WaitKind::None && !client->lines.empty() &&
               Clock::now() - client->lines.front().ready > deadline) {
            AnswerBusy(*client, client->lines.front());
            FinishLine(id);
        }
    }
}

size_t RemoteDispatcher::Impl::WaitingRequests() const
{
    size_t count = 0;
    for (const auto &[id, client] : clients) {
        // Requests are counted, not lines: one with five requests and next at 2 adds 3.
        for (const PendingLine &line : client->lines)
            count += line.requests.size() - line.next;
    }
    return count;
}

void RemoteDispatcher::Impl::SetController(std::optional<ClientId> id)
{
    if (controller == id)
        return;
    // Set before the signal, so that a slot asking Controller() sees the new holder.
    controller = id;
    emit owner.ControllerChanged();
}

// ---- The boundary ----------------------------------------------------------------------------

RemoteDispatcher::RemoteDispatcher(QObject *parent)
    : QObject(parent), impl_(std::make_unique<Impl>(*this))
{
}

RemoteDispatcher::~RemoteDispatcher() = default;

ClientId RemoteDispatcher::Connected(const std::string &peer, ReplySink reply)
{
    const ClientId id = impl_->nextId++;
    auto client = std::make_unique<Client>();
    client->peer = peer;
    client->reply = std::move(reply);
    impl_->clients.emplace(id, std::move(client));
    return id;
}

void RemoteDispatcher::Received(ClientId id, const ReceivedLine &received)
{
    Client *client = impl_->Find(id);
    if (!client || client->gone)
        return;
    PendingLine line;
    // A number is used up even if the line is not queued; gaps do no harm, as the numbers are only
    // compared.
    line.order = impl_->nextOrder++;
    line.ready = Clock::now();
    if (received.error != ScpiError::NoError) {
        line.error = received.error;
    } else {
        ParsedLine parsed = ParseLine(received.text);
        // An error in the line does not discard the requests parsed with it: they run, and
        // FinishLine reports the error afterwards.
        line.error = parsed.error;
        // Bounded queues: a setting beyond the client's share, or any request beyond all
        // clients' share, is dropped with the rest of its line.
        size_t settings = 0;
        for (const PendingLine &waiting : client->lines) {
            for (size_t k = waiting.next; k < waiting.requests.size(); ++k)
                settings += IsSetting(waiting.requests[k].command) ? 1 : 0;
        }
        size_t total = impl_->WaitingRequests();
        for (const Request &request : parsed.requests) {
            const bool setting = IsSetting(request.command);
            if ((setting && settings >= kMaxClientSettings) || total >= kMaxWaitingRequests) {
                // The overflow is reported at once, ahead of the lines still waiting. Requests
                // already taken stay and run, while the line's parse error is dropped with the
                // rest.
                client->status.Report(ScpiError::QueueOverflow);
                line.error.reset();
                break;
            }
            settings += setting ? 1 : 0;
            ++total;
            line.requests.push_back(request);
        }
    }
    if (line.requests.empty()) {
        // Nothing to run: an empty line is nothing at all, an error waits only for the lines
        // before it.
        if (!line.error)
            return;
        if (client->lines.empty()) {
            client->status.Report(*line.error);
            return;
        }
        // The error rides on the last queued line, so it is reported after that line's own. The
        // list stops at kDepth + 1 entries, which keeps a stream of bad lines from growing it.
        std::vector<ScpiError> &later = client->lines.back().laterErrors;
        if (later.size() <= ErrorQueue::kDepth)
            later.push_back(*line.error);
        return;
    }
    client->lines.push_back(std::move(line));
    impl_->SchedulePump();
    impl_->UpdateTick();
}

void RemoteDispatcher::Disconnected(ClientId id)
{
    Client *client = impl_->Find(id);
    if (!client)
        return;
    // The turn under way still works on it: it goes once the turn is over.
    if (impl_->inTurn && impl_->active == id) {
        client->gone = true;
        client->reply = nullptr;
    } else {
        impl_->clients.erase(id);
    }
    if (impl_->controller == id)
        impl_->SetController(std::nullopt);
    impl_->UpdateTick();
}

void RemoteDispatcher::SetAuthorityCheck(AuthorityCheck check)
{
    impl_->authority = std::move(check);
}

std::optional<ClientId> RemoteDispatcher::Controller() const
{
    return impl_->controller;
}

std::string RemoteDispatcher::ControllerPeer() const
{
    if (!impl_->controller)
        return std::string();
    const auto it = impl_->clients.find(*impl_->controller);
    return it == impl_->clients.end() ? std::string() : it->second->peer;
}

void RemoteDispatcher::ReleaseControl(ClientId client)
{
    if (impl_->controller == client)
        impl_->SetController(std::nullopt);
}

void RemoteDispatcher::SetDeadlines(int busyMs, int sampleMs)
{
    // The busy deadline is read at each check, so a new value also applies to lines already
    // queued.
    impl_->busyDeadlineMs = busyMs;
    impl_->sampleDeadlineMs = sampleMs;
}

void RemoteDispatcher::SetOperationDeadline(int ms)
{
    impl_->operationDeadlineMs = ms;
}

} // namespace remote
