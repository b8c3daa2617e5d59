// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// A pseudo-terminal whose slave stands in for a serial device; the test drives the master.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();

    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool IsValid() const { return master_ >= 0; }
    const std::string &SlavePath() const { return slavePath_; }
    int Master() const { return master_; }

    // Writes everything, waiting while the line is full; false on an error or after deadline.
    bool WriteMaster(const std::string &bytes,
                     std::chrono::milliseconds deadline = std::chrono::seconds(10));
    // Reads until count bytes have come or the deadline passes; returns what came.
    std::string ReadMaster(size_t count,
                           std::chrono::milliseconds deadline = std::chrono::seconds(10));
    // Takes whatever the master can give without waiting.
    std::string DrainMaster();
    // The far end goes away: the slave side sees a hangup.
    void CloseMaster();

private:
    int master_ = -1;
    std::string slavePath_;
};
