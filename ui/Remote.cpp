// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Remote.h"

#include "ui/Measurements.h"
#include "ui/Programs.h"

#include <QLocale>

// Joins the listening socket to the command dispatcher, and turns their signals into one
// StatusChanged that tells the user interface to read StatusText again. The dispatcher asks
// Authority whether a running program or a tripped rule forbids a setting. Listen and Close keep
// the address, port and failure text in step with the server, and a controller that falls silent
// is released and remembered for the status text.
TRemote::TRemote(TPrograms &programs, TMeasurements &measurements, QObject *parent)
    : QObject(parent), programs_(programs), measurements_(measurements)
{
    dispatcher_.SetAuthorityCheck([this] { return Authority(); });
    connect(&server_, &remote::RemoteServer::ListeningChanged, this, &TRemote::StatusChanged);
    connect(&server_, &remote::RemoteServer::ClientsChanged, this, &TRemote::StatusChanged);
    // A new controller ends the notice about the silent one; a release leaves it standing, which
    // is what lets StatusText show it.
    connect(&dispatcher_, &remote::RemoteDispatcher::ControllerChanged, this, [this] {
        if (dispatcher_.Controller())
            silentPeer_.clear();
        emit StatusChanged();
    });
    // On the network a client that vanished without a word would hold control for ever.
    connect(&server_, &remote::RemoteServer::ClientSilent, this, [this](remote::ClientId id) {
        // Silence matters only in the client that holds control; others may stay idle.
        if (dispatcher_.Controller() != id)
            return;
        // Peer and time are noted before the release: afterwards there is no controller to ask,
        // and the ControllerChanged handler has StatusText read again.
        silentPeer_ = dispatcher_.ControllerPeer();
        silentMs_ = server_.IdleTime();
        dispatcher_.ReleaseControl(id);
    });
}

TRemote::~TRemote()
{
    // Nothing a client sends may reach a dispatcher or a panel that is going.
    server_.Close();
}

bool TRemote::Listen(const QHostAddress &address, quint16 port, std::string *error)
{
    if (server_.Listening() && address == address_ && port == port_)
        return true;
    std::string reason;
    if (!server_.Listen(address, port, &reason)) {
        // Forgetting the old address keeps ListenAddress and ListenPort from naming a socket that
        // was not opened.
        address_ = QHostAddress();
        port_ = 0;
        // IPv6 addresses get brackets so that their colons stay apart from the port's, as in
        // [::1]:5025.
        const QString where = address.protocol() == QAbstractSocket::IPv6Protocol
                                  ? QStringLiteral("[%1]:%2").arg(address.toString()).arg(port)
                                  : QStringLiteral("%1:%2").arg(address.toString()).arg(port);
        failure_ =
            tr("Cannot listen on %1: %2").arg(where, QString::fromStdString(reason)).toStdString();
        // The caller gets the bare reason; failure_ holds the whole sentence with the address.
        if (error)
            *error = reason;
        return false;
    }
    address_ = address;
    port_ = port;
    failure_.clear();
    silentPeer_.clear();
    return true;
}

void TRemote::Close()
{
    server_.Close();
    address_ = QHostAddress();
    port_ = 0;
    failure_.clear();
    silentPeer_.clear();
}

// The program is tested first, so its text wins when a rule has tripped as well.
std::string TRemote::Authority() const
{
    if (programs_.Runner().CurrentState() == ProgramRunner::State::Running)
        return "Command protected; a program is running";
    if (measurements_.Rules().Notice())
        return "Command protected; a stop rule tripped";
    return {};
}

QString TRemote::StatusText() const
{
    const std::string listening = server_.ListenText();
    if (listening.empty())
        return {};
    QString text = tr("Remote: ") + QString::fromStdString(listening);
    // A present controller hides the silence notice. The time is given in minutes to three
    // significant digits: 90000 ms / 60000 gives 1.5.
    if (dispatcher_.Controller())
        text += tr(", controlled by ") + QString::fromStdString(dispatcher_.ControllerPeer());
    else if (!silentPeer_.empty())
        text += tr(", %1 lost control after %2 min of silence")
                    .arg(QString::fromStdString(silentPeer_),
                         QLocale().toString(silentMs_ / 60000.0, 'g', 3));
    return text;
}
