// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dispatcher in front of psusim through the real serial component: clients whose replies
// are recorded, and a tap on the port that sees every line the control code writes as it is
// written.

#include "control/Init.h"
#include "remote/RemoteDispatcher.h"
#include "tests/support/SupplyRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One client as the socket would hand it over.
struct TestClient
{
    remote::ClientId id = 0;
    std::vector<std::string> replies;
    // Called as each reply arrives, before it is recorded.
    std::function<void(const std::string &)> onReply;
};

class DispatchRig : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Links to psusim as the link button does; the model stays 1 (three decimals).
    void Link(bool outputOn);

    TestClient &Connect(const std::string &peer = "127.0.0.1:40000");
    void Send(TestClient &client, const std::string &line);
    // Sends line and serves the UI queue until its reply came; the reply, or "" on deadline.
    std::string Ask(TestClient &client, const std::string &line);
    // Serves the UI queue until the client has count replies.
    bool WaitReplies(const TestClient &client, size_t count);
    // The client's error queue, emptied: every entry up to 0,"No error" (left out).
    std::vector<std::string> Errors(TestClient &client);

    // Lines the control code wrote to the port since the start or the last ClearTap.
    std::vector<std::string> Tapped() const;
    void ClearTap();
    // QueriesWritten() as each poll cycle's first query ("VOUT1?") was written: its number.
    std::vector<uint64_t> CycleStarts() const;
    bool WaitForTapped(const std::string &line);

    // The panel's state a refused command must leave as it was.
    struct PanelView
    {
        std::vector<std::string> fields;
        std::vector<std::string> status;
        std::string outputCaption;
        int radio = 0;
        bool outputOn = false;
        bool operator==(const PanelView &other) const
        {
            return fields == other.fields && status == other.status &&
                   outputCaption == other.outputCaption && radio == other.radio &&
                   outputOn == other.outputOn;
        }
    };
    PanelView View() const;

private:
    // Before the rig: its end stops the poll worker, which writes through the tap.
    mutable std::mutex tapMutex_;
    std::string tapped_;
    std::vector<uint64_t> cycleStarts_;

protected:
    SupplyRig rig;
    std::unique_ptr<remote::RemoteDispatcher> dispatcher;
    std::vector<std::unique_ptr<TestClient>> clients;
};

// Lines as one text for a failure message: [a] [b].
std::string Joined(const std::vector<std::string> &lines);
