// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/remote/RecordingHandler.h"

#include <iterator>

// Keeps a record for each client under a rising id and checks the order of calls as they come in.
// A client that leaves is marked gone but stays in the map, so its lines can still be examined and
// a late line or second farewell is recognised and noted in breaches.
remote::ClientId RecordingHandler::Connected(const std::string &peer, ReplySink reply)
{
    const remote::ClientId id = next_++;
    clients[id] = {peer, std::move(reply), {}, false};
    return id;
}

void RecordingHandler::Received(remote::ClientId client, const remote::ReceivedLine &line)
{
    const auto found = clients.find(client);
    if (found == clients.end() || found->second.gone) {
        breaches.push_back("a line for client " + std::to_string(client) + " it does not hold");
        return;
    }
    if (depth_ > 0)
        breaches.push_back("line \"" + line.text + "\" handed on inside another's handling");
    found->second.lines.push_back(line);
    // Raised while onLine runs: if its reply makes the socket deliver another line at once, that
    // nested call finds depth_ at 1 and notes a breach.
    ++depth_;
    if (onLine)
        onLine(line, found->second.reply);
    --depth_;
}

void RecordingHandler::Disconnected(remote::ClientId client)
{
    const auto found = clients.find(client);
    if (found == clients.end() || found->second.gone) {
        breaches.push_back("client " + std::to_string(client) + " gone twice or never there");
        return;
    }
    found->second.gone = true;
}

// Ids rise with each connection and the map is sorted by them, so its order is that of connecting,
// with departed clients counted. n must be below clients.size().
RecordedClient &RecordingHandler::Nth(std::size_t n)
{
    return std::next(clients.begin(), static_cast<std::ptrdiff_t>(n))->second;
}

std::size_t RecordingHandler::Present() const
{
    std::size_t present = 0;
    for (const auto &[id, client] : clients)
        present += client.gone ? 0 : 1;
    return present;
}
