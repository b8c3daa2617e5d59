// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A listening server on this thread with a recording handler, and raw clients to speak to it.

#include "remote/RemoteServer.h"
#include "tests/remote/RawClient.h"
#include "tests/remote/RecordingHandler.h"
#include "tests/support/EventWait.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Generous: the machine may be busy. Nothing waits this long when all is well.
constexpr int kDeadlineMs = 20000;

class ServerFixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (const std::string &breach : handler.breaches)
            ADD_FAILURE() << breach;
    }

    // Listens on address with a port the system picks.
    void Listen(const QHostAddress &address = QHostAddress::LocalHost)
    {
        std::string error;
        ASSERT_TRUE(server.Listen(address, 0, &error)) << error;
        const std::string text = server.ListenText();
        port = static_cast<unsigned short>(std::stoi(text.substr(text.rfind(':') + 1)));
    }

    static bool WaitFor(const std::function<bool()> &condition)
    {
        return eventwait::WaitUntil(condition, kDeadlineMs);
    }

    // A client the handler holds (the n-th so far), or null.
    std::unique_ptr<RawClient> Join(const std::string &host = "127.0.0.1", int receiveBuffer = 0)
    {
        auto client = std::make_unique<RawClient>(receiveBuffer);
        const std::size_t before = handler.clients.size();
        if (!client->Connect(host, port) ||
            !WaitFor([&] { return handler.clients.size() == before + 1; }))
            return nullptr;
        return client;
    }

    RecordingHandler handler;
    remote::RemoteServer server{handler};
    unsigned short port = 0;
};
