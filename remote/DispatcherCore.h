// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the dispatcher's parts share: its clients, their waiting lines and waits. The turns live
// in RemoteDispatcher.cpp, the settings in RemoteSettings.cpp, the answers in RemoteAnswers.cpp,
// the waits in RemoteWaits.cpp. UI thread only.

#include "control/FrontPanel.h"
#include "control/Sample.h"
#include "remote/ClientStatus.h"
#include "remote/RemoteDispatcher.h"
#include "remote/Request.h"

#include <QTimer>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace remote {

using Clock = std::chrono::steady_clock;

// SCPI's not-a-number: the answer of a numeric query that could not be answered, so that a
// script reading it never waits for a reply that does not come.
constexpr const char *kNotANumber = "9.91E+37";

// Settings one client may have waiting, and requests of all clients together.
constexpr size_t kMaxClientSettings = 32;
constexpr size_t kMaxWaitingRequests = 256;

// One line a client sent: its requests, run one per turn, and the replies gathered for it.
struct PendingLine
{
    uint64_t order = 0;      // arrival over all clients
    Clock::time_point ready; // since when it could have had its turn
    std::vector<Request> requests;
    std::optional<ScpiError> error; // reported once the requests before it have run
    // Errors of later lines that held no request (a fault, a parse error at once): reported
    // after this line's, so that a client sending nothing but such lines while it waits adds
    // no line of its own. No more than the error queue can hold.
    std::vector<ScpiError> laterErrors;
    size_t next = 0; // the request whose turn is next
    std::vector<std::string> replies;
};

// What holds a client's later requests back.
enum class WaitKind {
    None,
    Departure, // *WAI and *OPC?: every earlier setting has left the port
    Sample,    // MEAS: then a poll cycle begun after that
};

struct ClientWait
{
    WaitKind kind = WaitKind::None;
    Request request;
    Clock::time_point deadline;
    bool departed = false; // MEAS: the settings have left, queriesBefore noted
    uint64_t queriesBefore = 0;
    std::optional<TSample> sample; // MEAS: the first cycle that qualifies
};

struct DeferredSetting
{
    Field field;
    uint64_t change = 0;
};

struct Client
{
    std::string peer;
    LineHandler::ReplySink reply;
    ClientStatus status;
    int channel = 1;
    std::deque<PendingLine> lines;
    // Settings deferred to the poll whose fate is not known yet: their fields and the numbers
    // of the changes they made (TPendingSetpoints), one a field.
    std::vector<DeferredSetting> deferred;
    bool operationCompleteDue = false; // *OPC: sets the ESR bit once they have
    // A setting since the last *OPC? answer (or *RST) did not leave the port: the next *OPC?
    // answers 0.
    bool settingNotLeft = false;
    ClientWait wait;
    bool gone = false; // disconnected during its own turn
};

// How a request ran.
enum class Ran { Finished, Waits };

struct RemoteDispatcher::Impl
{
    explicit Impl(RemoteDispatcher &owner);
    ~Impl();

    RemoteDispatcher &owner;
    std::map<ClientId, std::unique_ptr<Client>> clients;
    ClientId nextId = 1;
    uint64_t nextOrder = 1;
    std::optional<ClientId> controller;
    AuthorityCheck authority;
    int busyDeadlineMs = kBusyDeadlineMs;
    int sampleDeadlineMs = kSampleDeadlineMs;
    int operationDeadlineMs = kOperationDeadlineMs;

    // The dispatcher is inside a turn: nested calls queue, never run.
    bool inTurn = false;
    ClientId active = 0; // whose turn it is
    bool pumpScheduled = false;
    QTimer tick;

    // The latest poll sample and the count of drops to unlinked when it came.
    std::optional<TSample> latest;
    uint64_t latestDrops = 0;
    int observer = 0;

    // ---- Turns (RemoteDispatcher.cpp) ----
    Client *Find(ClientId id);
    void SchedulePump();
    void Pump();
    bool Busy() const;
    // One request of the oldest line whose client is free; false when none could run.
    bool RunOneTurn();
    void FinishLine(ClientId id);
    void ExpireWaitingLines();
    void AnswerBusy(Client &client, PendingLine &line);
    size_t WaitingRequests() const;
    void SetController(std::optional<ClientId> id);
    void UpdateTick();

    // ---- Settings (RemoteSettings.cpp) ----
    // Runs request for client as its turn: a setting or a query.
    Ran Run(ClientId id, Client &client, PendingLine &line, const Request &request);
    // Why client may not act on the supply now (control and authority), or empty.
    bool MayAct(ClientId id, Client &client);
    // False when the setting was not carried out, its reason in the client's error queue.
    bool RunSetting(ClientId id, Client &client, const Request &request);

    // ---- Answers (RemoteAnswers.cpp) ----
    // The reply to a query that needs no wait; an unanswerable one reports its error and gives
    // kNotANumber.
    std::string Answer(Client &client, const Request &request);
    std::string Fetch(Client &client, const Request &request, bool supplyForm);

    // ---- Waits (RemoteWaits.cpp) ----
    Ran BeginWait(Client &client, const Request &request);
    // Looks at what became of the client's deferred settings: one that left is forgotten, one
    // that did not puts its reason in the client's error queue. True when none is left waiting.
    bool SettingsLeft(Client &client);
    // Ends the waits whose condition now holds; true when one ended.
    bool CheckWaits();
    void NoteSample(const TSample &sample);
};

// The field a voltage or current request means for client: its channel's setpoint field.
Field SetpointField(const Client &client, const Request &request, bool voltage);
int ChannelOf(const Client &client, const Request &request);
// Commands that may act on the supply: they take control and are refused for others.
bool IsSetting(Command command);
// Commands that are answered with a reply.
bool IsQuery(Command command);
// The value a measuring or fetching request asks for, from sample; an unanswerable one reports
// its error and gives kNotANumber.
std::string Reading(Client &client, const Request &request, const TSample &sample, bool supplyForm);
// A number as the panel shows it for the selected model, without padding.
std::string ModelNumber(double value);
// A number as the supply writes it: three decimals.
std::string SupplyNumber(double value);

} // namespace remote
