// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A blocking TCP client for the bench's own threads, apart from the panel's event loop: lines
// out, lines back, on the monotonic clock the panel shares.

#include <cstdint>
#include <string>

class RemoteClient
{
public:
    RemoteClient() = default;
    ~RemoteClient();
    RemoteClient(const RemoteClient &) = delete;
    RemoteClient &operator=(const RemoteClient &) = delete;

    bool Connect(uint16_t port);
    // Writes line and its LF whole; false when the connection failed.
    bool Send(const std::string &line);
    // The next reply line without its LF; false when none came within deadlineMs.
    bool ReadLine(std::string &line, int deadlineMs = 30000);
    bool Ask(const std::string &line, std::string &reply, int deadlineMs = 30000)
    {
        return Send(line) && ReadLine(reply, deadlineMs);
    }
    void Close();

private:
    int fd_ = -1;
    std::string buffer_;
};
