// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz target of the remote dispatcher: up to four clients' bytes, in any order and cut
// anywhere, through the line splitter into the dispatcher and the actions, in a control state
// the input picks. Whatever arrives, only lines the actions may send reach the port, every
// setpoint within the model's limits, nothing at all before a link; each reply is one line.
// Aborts with a message on a broken invariant; the sanitizers catch the rest.
//
// Input: a setup byte, then records of a header byte and, for data, a length byte and bytes.
//   setup  bit 0 linked, bit 1 output on, bits 2-3 model (0 reads as 1), bits 4-5 the mode held
//          (0 independent, 1 parallel, 2 series), bit 6 Edit5 and bit 7 Edit8 being edited
//   header bits 0-1 the client; bits 2-4: 0-4 data (length byte % 64), 5 the event queue served,
//          6 the client disconnected and a new one connected in its place, 7 the authority
//          check toggled

#include "control/Init.h"
#include "control/SetpointTable.h"
#include "control/WaitTiming.h"
#include "remote/LineSplitter.h"
#include "remote/RemoteDispatcher.h"
#include "tests/fuzz/FastWaits.h"
#include "tests/fuzz/FuzzPanel.h"
#include "tests/support/WireCapture.h"

#include <QCoreApplication>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kWorkerDeadlineMs = 5000;
constexpr size_t kClients = 4;

[[noreturn]] void Fail(const char *what, const std::string &detail = std::string())
{
    std::fprintf(stderr, "dispatch_fuzz: %s: \"%s\"\n", what, detail.c_str());
    std::abort();
}

// The lines the actions and the sequences they run may write.
const std::set<std::string> kFixedLines = {
    "OUT0",   "OUT1",   "TRACK0", "TRACK1", "TRACK2", "SAV1",   "SAV2",   "SAV3",
    "SAV4",   "RCL1",   "RCL2",   "RCL3",   "RCL4",   "*IDN?",  "VSET1?", "VSET2?",
    "ISET1?", "ISET2?", "VOUT1?", "VOUT2?", "IOUT1?", "IOUT2?", "STATUS?"};

void CheckWire(const std::vector<std::string> &lines, bool linked)
{
    if (!linked && !lines.empty())
        Fail("a line went out before a link", lines.front());
    for (const std::string &line : lines) {
        if (kFixedLines.count(line))
            continue;
        const SetpointRow *row = nullptr;
        if (line.size() > 6 && line[5] == ':') {
            for (const SetpointRow &candidate : kSetpointRows) {
                if (line.compare(0, 6, candidate.prefix) == 0)
                    row = &candidate;
            }
        }
        if (!row)
            Fail("a line no action sends", line);
        double value = 0;
        if (!TryStrToFloat(line.substr(6), value) || !WithinSetpointLimit(*row, value))
            Fail("a setpoint beyond the limits", line);
    }
}

struct FuzzClient
{
    remote::ClientId id = 0;
    remote::LineSplitter splitter;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    static int qtArgc = 1;
    static char *qtArgv[] = {(*argv)[0], nullptr};
    new QCoreApplication(qtArgc, qtArgv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    ResetFastWaits();
    ControlState.Reset();
    FuzzPanel panel;
    SetFrontPanel(&panel, &panel);
    WireCapture wire;
    wire.Install();

    const uint8_t setup = data[0];
    const bool linked = setup & 1;
    ControlState.Linked = linked;
    ControlState.OutputOn = linked && (setup & 2);
    ControlState.ModelIndex = static_cast<uint8_t>(std::max(1, (setup >> 2) & 3));
    ControlState.TrackCommand = TrackCommandFor(std::array<int, 4>{
        opTrackIndep, opTrackParallel, opTrackSeries, opTrackIndep}[(setup >> 4) & 3]);
    panel.edited[static_cast<size_t>(Field::Edit5)] = setup & 0x40;
    panel.edited[static_cast<size_t>(Field::Edit8)] = setup & 0x80;
    for (const SetpointRow &row : kSetpointRows)
        ControlState.SetHeldSetpoint(row.field, 1.0);

    bool refusing = false;
    std::vector<std::string> replies;
    {
        remote::RemoteDispatcher dispatcher;
        // A measurement ends at its first look; a busy panel never lasts in this build.
        dispatcher.SetDeadlines(remote::kBusyDeadlineMs, 0);
        dispatcher.SetAuthorityCheck([&refusing] {
            return refusing ? std::string("Command protected; fuzz") : std::string();
        });
        std::array<FuzzClient, kClients> clients;
        const auto connect = [&](FuzzClient &client) {
            client = FuzzClient();
            client.id = dispatcher.Connected("127.0.0.1:1", [&replies](const std::string &line) {
                if (line.find_first_of("\r\n") != std::string::npos)
                    Fail("a reply of more than one line", line);
                replies.push_back(line);
            });
        };
        for (FuzzClient &client : clients)
            connect(client);

        for (size_t at = 1; at < size;) {
            const uint8_t header = data[at++];
            FuzzClient &client = clients[header & 3];
            const int op = (header >> 2) & 7;
            if (op == 5) {
                QCoreApplication::processEvents();
            } else if (op == 6) {
                dispatcher.Disconnected(client.id);
                connect(client);
            } else if (op == 7) {
                refusing = !refusing;
            } else {
                const size_t length = at < size ? data[at++] % 64 : 0;
                const size_t taken = std::min(length, size - at);
                const std::string_view bytes(reinterpret_cast<const char *>(data) + at, taken);
                at += taken;
                for (const remote::ReceivedLine &line : client.splitter.Feed(bytes))
                    dispatcher.Received(client.id, line);
            }
            if (UiWaitDepth() != 0)
                Fail("a wait was left on the stack");
        }
        QCoreApplication::processEvents();
        for (FuzzClient &client : clients)
            dispatcher.Disconnected(client.id);
        if (dispatcher.Controller())
            Fail("control outlived its clients");
    }
    QCoreApplication::processEvents();

    if (!RunWorkersToEnd(kWorkerDeadlineMs))
        Fail("poll worker did not finish its cycle");
    StopPollWorker();
    if (PollWorkerAlive())
        Fail("poll worker outlived the input");
    CheckWire(wire.Lines(), linked);
    if (!panel.unexpectedFailure.empty())
        Fail("a handler failed", panel.unexpectedFailure);

    SetPortWriter(nullptr);
    SetFrontPanel(nullptr, nullptr);
    return 0;
}
