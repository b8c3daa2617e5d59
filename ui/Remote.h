// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Remote control of the panel: the dispatcher that carries out clients' commands through the
// user's actions, and the listening socket in front of it. A running program and a tripped stop
// rule keep their authority over every client. No widget of its own.

#include "remote/RemoteDispatcher.h"
#include "remote/RemoteServer.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <string>

class TMeasurements;
class TPrograms;

class TRemote : public QObject
{
    Q_OBJECT
public:
    TRemote(TPrograms &programs, TMeasurements &measurements, QObject *parent = nullptr);
    // Closes the socket before the dispatcher goes.
    ~TRemote() override;

    // Listens at address and port, unless it listens there already (its clients then stay).
    // False, error saying why, when it cannot.
    bool Listen(const QHostAddress &address, quint16 port, std::string *error = nullptr);
    void Close();
    bool Listening() const { return server_.Listening(); }
    QHostAddress ListenAddress() const { return address_; }
    quint16 ListenPort() const { return port_; }
    // Why the latest Listen failed, "Cannot listen on 127.0.0.1:5025: ..."; empty after one
    // that succeeded, or a Close.
    const std::string &Failure() const { return failure_; }

    // Why a client's setting is refused now; empty when it may go ahead.
    std::string Authority() const;

    // "Remote: 127.0.0.1:5025", with ", controlled by 127.0.0.1:40312" while a client holds
    // control, or that a client lost it by its silence until another takes it; empty while not
    // listening.
    QString StatusText() const;

    remote::RemoteServer &Server() { return server_; }
    remote::RemoteDispatcher &Dispatcher() { return dispatcher_; }

signals:
    // The status text may have changed: listening, the clients, who controls.
    void StatusChanged();

private:
    TPrograms &programs_;
    TMeasurements &measurements_;
    // The handler first: the server hands it lines for as long as the server lives.
    remote::RemoteDispatcher dispatcher_;
    remote::RemoteServer server_{dispatcher_};
    QHostAddress address_;
    quint16 port_ = 0;
    std::string failure_;
    // The peer that lost control by its silence, and after how long; empty once control is
    // taken again.
    std::string silentPeer_;
    int silentMs_ = 0;
};
