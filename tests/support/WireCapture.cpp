// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/WireCapture.h"

// Stands in for the port: what the control code writes is appended to one buffer, from which Lines
// cuts the text on demand. A mutex guards buffer and count.
void WireCapture::Install()
{
    SetPortWriter([this](const uint8_t *data, size_t length) { return Write(data, length); });
}

bool WireCapture::Write(const uint8_t *data, size_t length)
{
    // A refused request leaves neither bytes nor a count.
    if (refuse)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    bytes_.append(reinterpret_cast<const char *>(data), length);
    ++requests_;
    return true;
}

std::string WireCapture::Bytes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

size_t WireCapture::WriteRequests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::vector<std::string> WireCapture::Lines() const
{
    // Works on a copy; Bytes takes the mutex itself, so it must not be held here.
    const std::string bytes = Bytes();
    std::vector<std::string> lines;
    size_t start = 0;
    // "A\r\nB" yields only "A"; the unfinished "B" waits for its CR LF.
    for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    return lines;
}

void WireCapture::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    bytes_.clear();
    requests_ = 0;
}
