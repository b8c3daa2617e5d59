// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/remote/dispatch/DispatchRig.h"

#include "tests/support/WindowHandlers.h"

#include <algorithm>

// Puts the remote dispatcher in front of a simulated supply and lets a test play the clients. The
// port writer installed by SetUp copies outgoing bytes into a buffer before passing them to the
// serial component, and Tapped cuts that buffer into lines. A test usually calls Link, Connect,
// then Send or Ask; replies come back through a callback that stores them in the client. The
// buffer and the cycle numbers are shared with the poll worker, so every access to them takes
// tapMutex_.
void DispatchRig::SetUp()
{
    QString reason;
    ASSERT_TRUE(rig.Open(&reason)) << reason.toStdString();
    // Every write goes through the tap on its way to the serial component.
    SetPortWriter([this](const uint8_t *data, size_t length) {
        {
            // The lock ends with this block, so it is not held while the serial component writes.
            std::lock_guard<std::mutex> lock(tapMutex_);
            tapped_.append(reinterpret_cast<const char *>(data), length);
            // A query is counted before its first byte is written; the line may come in parts.
            static const std::string kFirst = "VOUT1?\r\n";
            // Only the tail is compared, so a query written byte by byte matches once, when its
            // final line feed arrives.
            if (tapped_.size() >= kFirst.size() &&
                tapped_.compare(tapped_.size() - kFirst.size(), kFirst.size(), kFirst) == 0)
                cycleStarts_.push_back(QueriesWritten());
        }
        return rig.comm.WriteCommData(reinterpret_cast<const char *>(data),
                                      static_cast<int>(length));
    });
    dispatcher = std::make_unique<remote::RemoteDispatcher>();
}

void DispatchRig::TearDown()
{
    // The reply callbacks hold raw pointers into clients, which is destroyed before dispatcher
    // would be; hence the dispatcher goes first, here. After a failed SetUp dispatcher is null,
    // but clients is empty and the loop does nothing.
    for (const auto &client : clients)
        dispatcher->Disconnected(client->id);
    dispatcher.reset();
}

void DispatchRig::Link(bool outputOn)
{
    rig.SetLinkState(outputOn);
    SupplyRig::Handle([] { ClickLink(); });
    ASSERT_TRUE(ControlState.Linked);
    ASSERT_EQ(ControlState.ModelIndex, 1);
    ASSERT_EQ(ControlState.OutputOn, outputOn);
    // Drops the traffic of linking itself, so that a test sees only what its own commands cause.
    ClearTap();
}

TestClient &DispatchRig::Connect(const std::string &peer)
{
    clients.push_back(std::make_unique<TestClient>());
    // The pointer and the returned reference stay valid when later clients make the vector grow,
    // since each client has its own allocation.
    TestClient *client = clients.back().get();
    client->id = dispatcher->Connected(peer, [client](const std::string &line) {
        if (client->onReply)
            client->onReply(line);
        client->replies.push_back(line);
    });
    return *client;
}

void DispatchRig::Send(TestClient &client, const std::string &line)
{
    dispatcher->Received(client.id, remote::ReceivedLine{line});
}

std::string DispatchRig::Ask(TestClient &client, const std::string &line)
{
    // The reply is picked by position: the first to arrive after this point. An earlier query
    // still unanswered would have its reply taken for this one.
    const size_t before = client.replies.size();
    Send(client, line);
    if (!WaitReplies(client, before + 1))
        return std::string();
    return client.replies[before];
}

bool DispatchRig::WaitReplies(const TestClient &client, size_t count)
{
    return SupplyRig::WaitUntil([&] { return client.replies.size() >= count; });
}

std::vector<std::string> DispatchRig::Errors(TestClient &client)
{
    std::vector<std::string> errors;
    // The bound ends the loop even if the queue never reports empty; an empty entry means that Ask
    // ran into its deadline.
    for (int k = 0; k < 20; ++k) {
        const std::string entry = Ask(client, "SYST:ERR?");
        if (entry.empty() || entry == "0,\"No error\"")
            break;
        errors.push_back(entry);
    }
    return errors;
}

std::vector<std::string> DispatchRig::Tapped() const
{
    std::lock_guard<std::mutex> lock(tapMutex_);
    std::vector<std::string> lines;
    size_t start = 0;
    // Text after the last line end is left out: "OUT1\r\nVSE" yields only "OUT1" until the rest is
    // written.
    for (size_t end = tapped_.find("\r\n"); end != std::string::npos;
         end = tapped_.find("\r\n", start)) {
        lines.push_back(tapped_.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::vector<uint64_t> DispatchRig::CycleStarts() const
{
    std::lock_guard<std::mutex> lock(tapMutex_);
    return cycleStarts_;
}

void DispatchRig::ClearTap()
{
    std::lock_guard<std::mutex> lock(tapMutex_);
    // cycleStarts_ is kept, so its numbers run on from the start of the test.
    tapped_.clear();
}

bool DispatchRig::WaitForTapped(const std::string &line)
{
    return SupplyRig::WaitUntil([&] {
        const auto lines = Tapped();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    });
}

DispatchRig::PanelView DispatchRig::View() const
{
    PanelView view;
    for (Field f : {Field::Edit1, Field::Edit2, Field::Edit3, Field::Edit4, Field::Edit5,
                    Field::Edit6, Field::Edit7, Field::Edit8})
        view.fields.push_back(rig.panel.FieldText(f));
    view.status.assign(rig.panel.status.begin(), rig.panel.status.end());
    view.outputCaption = rig.panel.outputCaption;
    view.radio = rig.panel.checkedRadio;
    // Taken from the control state, not the panel, so a comparison also catches an output switched
    // without its caption changing.
    view.outputOn = ControlState.OutputOn;
    return view;
}

std::string Joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += "[" + line + "] ";
    return text;
}
