// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace psusim::testing {

// The panel's end of the line in tests: the pty slave opened raw and non-blocking, with every
// read stamped so that tests can look at pacing and gaps.
class PtyClient
{
public:
    using Clock = std::chrono::steady_clock;

    struct Chunk
    {
        std::string bytes;
        Clock::time_point at;
    };

    PtyClient() = default;
    ~PtyClient();
    PtyClient(const PtyClient &) = delete;
    PtyClient &operator=(const PtyClient &) = delete;

    bool Open(const std::string &path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    // Writes all bytes at once; returns when they are handed to the pty.
    bool Write(std::string_view bytes);

    // Reads until done(all bytes read so far) holds or the deadline passes; returns done's verdict.
    bool ReadUntil(const std::function<bool(const std::string &)> &done,
                   std::chrono::milliseconds deadline);
    // Reads until the received bytes end with suffix.
    bool ReadUntilEndsWith(std::string_view suffix, std::chrono::milliseconds deadline);
    bool ReadAtLeast(std::size_t count, std::chrono::milliseconds deadline);

    // True once the other end hung up (POLLHUP, or a read returning 0 or EIO).
    bool WaitForHangUp(std::chrono::milliseconds deadline);

    const std::string &Received() const { return received_; }
    const std::vector<Chunk> &Chunks() const { return chunks_; }
    // Time of the read that delivered byte index i of Received().
    Clock::time_point ByteTime(std::size_t index) const;
    // The longest pause between reads delivering bytes [from, to).
    Clock::duration LongestGap(std::size_t from, std::size_t to) const;
    void Forget();

private:
    // One poll-and-read round; false when the line hung up.
    bool ReadSome(Clock::time_point until);

    int fd_ = -1;
    bool hungUp_ = false;
    std::string received_;
    std::vector<Chunk> chunks_;
};

} // namespace psusim::testing
