// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Carries out remote clients' commands through the user's own actions (control/Actions.h), one
// at a time in arrival order and only while no handler or sequence of the panel runs, and
// answers their queries from what the poll and the link have read: no line of its own goes to
// the supply. It keeps each client's error queue, status bytes and selected channel, and which
// client holds control. UI thread only.

#include "remote/LineHandler.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace remote {

// What else on the panel may act on the supply and keeps its authority over a client: why a
// client's setting is refused now, or empty when it may go ahead.
using AuthorityCheck = std::function<std::string()>;

// How long a request may wait for its turn before it is answered busy, and a measurement for
// its poll cycle before it is answered stale.
constexpr int kBusyDeadlineMs = 10000;
constexpr int kSampleDeadlineMs = 10000;
// How long *OPC? and *WAI wait for the client's settings to leave (a field the user is typing
// into holds its change back) before they answer with -200 in the queue.
constexpr int kOperationDeadlineMs = 10000;

class RemoteDispatcher : public QObject, public LineHandler
{
    Q_OBJECT
public:
    explicit RemoteDispatcher(QObject *parent = nullptr);
    ~RemoteDispatcher() override;

    ClientId Connected(const std::string &peer, ReplySink reply) override;
    void Received(ClientId client, const ReceivedLine &line) override;
    void Disconnected(ClientId client) override;

    // A running program or a tripped stop rule: consulted before every setting.
    void SetAuthorityCheck(AuthorityCheck check);

    // The client holding control (the first that sent a setting), if any, and its peer.
    std::optional<ClientId> Controller() const;
    std::string ControllerPeer() const;
    // Takes control from client if it holds it (as its SYST:LOCK:REL would); the client stays.
    void ReleaseControl(ClientId client);

    // In place of kBusyDeadlineMs and kSampleDeadlineMs; tests shorten them.
    void SetDeadlines(int busyMs, int sampleMs);
    // In place of kOperationDeadlineMs; tests shorten it.
    void SetOperationDeadline(int ms);

signals:
    void ControllerChanged();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace remote
