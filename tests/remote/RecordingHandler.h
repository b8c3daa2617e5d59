// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A LineHandler that records what the socket hands it and replies as a test tells it to. It
// notes every breach of the boundary's order (a line or a second farewell for a client it does
// not hold, a line handed on while it is still busy with one) so that a test can assert there was
// none.

#include "remote/LineHandler.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

struct RecordedClient
{
    std::string peer;
    remote::LineHandler::ReplySink reply;
    std::vector<remote::ReceivedLine> lines;
    bool gone = false;
};

class RecordingHandler : public remote::LineHandler
{
public:
    remote::ClientId Connected(const std::string &peer, ReplySink reply) override;
    void Received(remote::ClientId client, const remote::ReceivedLine &line) override;
    void Disconnected(remote::ClientId client) override;

    // Called for every line received, with the client's reply sink.
    std::function<void(const remote::ReceivedLine &, const ReplySink &)> onLine;

    std::map<remote::ClientId, RecordedClient> clients;
    std::vector<std::string> breaches;

    // The client connected n-th (0 for the first).
    RecordedClient &Nth(std::size_t n);
    std::size_t Present() const; // connected and not gone

private:
    int depth_ = 0;               // Received calls under way
    remote::ClientId next_ = 101; // not 0, so that a client left unnamed shows
};
