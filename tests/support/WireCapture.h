// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A port writer that records every write request, optionally refusing them.

#include "control/Init.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class WireCapture
{
public:
    // Installs itself as the control code's port writer.
    void Install();
    bool Write(const uint8_t *data, size_t length);

    std::string Bytes() const;
    size_t WriteRequests() const;
    // Complete lines written so far, without their CR LF.
    std::vector<std::string> Lines() const;
    void Clear();

    std::atomic<bool> refuse{false};

private:
    mutable std::mutex mutex_;
    std::string bytes_;
    size_t requests_ = 0;
};
