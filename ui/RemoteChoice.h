// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The remote control choice the user made last, kept in $XDG_CONFIG_HOME/psupanel/psupanel.conf
// (group "remote"), so that the next start listens only if the socket was on.

#include <QHostAddress>
#include <QString>

struct RemoteChoice
{
    static constexpr quint16 kDefaultPort = 5025;

    bool enabled = false;
    quint16 port = kDefaultPort;
    bool network = false; // false: this computer only (loopback)

    // 127.0.0.1 for this computer only; every address of this computer for the network.
    QHostAddress Address() const;
};

// What was saved; the defaults (off, 5025, loopback) for anything missing or unreadable.
RemoteChoice LoadRemoteChoice();
void SaveRemoteChoice(const RemoteChoice &choice);
