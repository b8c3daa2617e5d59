// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHostAddress>

#include <string>

namespace remote {

// "ADDRESS:PORT" or "PORT" (address 127.0.0.1), as --listen takes it; port 1..65535. False for
// anything else, address and port then unchanged.
bool ParseListenAddress(const std::string &text, QHostAddress &address, quint16 &port);

} // namespace remote
