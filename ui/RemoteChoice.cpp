// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/RemoteChoice.h"

#include "ui/SettingsFile.h"

#include <QSettings>

namespace {

// Keeps the remote control choice in one group of an INI settings file and turns its scope into an
// address to listen on. Loading starts from the defaults and replaces a value only when the stored
// text is valid, so a missing or damaged file leaves the socket off.
constexpr const char *kGroup = "remote";
constexpr const char *kLoopbackScope = "loopback";
constexpr const char *kNetworkScope = "network";

} // namespace

QHostAddress RemoteChoice::Address() const
{
    // Any covers IPv4 and IPv6; LocalHost is IPv4 only.
    return network ? QHostAddress(QHostAddress::Any) : QHostAddress(QHostAddress::LocalHost);
}

RemoteChoice LoadRemoteChoice()
{
    QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    settings.beginGroup(QLatin1String(kGroup));
    RemoteChoice choice;
    // Only as written: QVariant would take any other text but "false" and "0" for on, and a
    // garbled file must not open the socket.
    choice.enabled = settings.value(QStringLiteral("enabled")).toString() == QLatin1String("true");
    bool valid = false;
    const int port = settings.value(QStringLiteral("port")).toInt(&valid);
    // Checked before narrowing: 70000 would otherwise become port 4464.
    if (valid && port >= 1 && port <= 65535)
        choice.port = static_cast<quint16>(port);
    // Any text other than "network", or none, means loopback.
    choice.network =
        settings.value(QStringLiteral("scope")).toString() == QLatin1String(kNetworkScope);
    return choice;
}

void SaveRemoteChoice(const RemoteChoice &choice)
{
    QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    settings.beginGroup(QLatin1String(kGroup));
    settings.setValue(QStringLiteral("enabled"), choice.enabled);
    settings.setValue(QStringLiteral("port"), static_cast<int>(choice.port));
    settings.setValue(QStringLiteral("scope"),
                      QLatin1String(choice.network ? kNetworkScope : kLoopbackScope));
    settings.endGroup();
    // Writes to disk now, without waiting for the event loop.
    settings.sync();
}
