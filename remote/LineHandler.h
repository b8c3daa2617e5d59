// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the socket hands on for each client and hears back: the boundary between the listening
// socket (RemoteServer) and what carries the lines out (RemoteDispatcher). UI thread only.

#include "remote/LineSplitter.h"

#include <functional>
#include <string>

namespace remote {

using ClientId = int;

class LineHandler
{
public:
    virtual ~LineHandler() = default;

    // One reply line, without its LF (the socket adds it).
    using ReplySink = std::function<void(const std::string &line)>;

    // A client was accepted from peer ("127.0.0.1:40312"); reply writes to it for as long as it
    // stays connected. Returns the id it is known by from now on.
    virtual ClientId Connected(const std::string &peer, ReplySink reply) = 0;
    // A line the client sent, or the rule it broke, in the order received.
    virtual void Received(ClientId client, const ReceivedLine &line) = 0;
    // The client is gone (it closed, was dropped or disconnected): nothing more is sent to it.
    virtual void Disconnected(ClientId client) = 0;
};

} // namespace remote
