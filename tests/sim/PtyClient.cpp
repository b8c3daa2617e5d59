// SPDX-License-Identifier: GPL-3.0-or-later
#include "PtyClient.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace psusim::testing {

// Drives the slave side of a pty for tests, with deadlines in place of blocking calls. Reading
// goes through ReadSome, which adds the bytes to received_ and the same bytes with their arrival
// time to chunks_; the waiting methods loop over it. The timing methods then map a byte index back
// to the read that delivered it. Once ReadSome has set hungUp_, it reads no more, but the bytes
// received so far stay available.
PtyClient::~PtyClient()
{
    Close();
}

bool PtyClient::Open(const std::string &path)
{
    Close();
    // O_NOCTTY keeps the pty from becoming the test's controlling terminal, and O_CLOEXEC keeps
    // child processes from inheriting the descriptor and holding the line open.
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return false;
    termios settings{};
    if (tcgetattr(fd_, &settings) != 0) {
        Close();
        return false;
    }
    // Raw mode turns off echo, line buffering and CR/LF translation, which would otherwise alter
    // the bytes under test.
    cfmakeraw(&settings);
    cfsetispeed(&settings, B9600);
    cfsetospeed(&settings, B9600);
    if (tcsetattr(fd_, TCSANOW, &settings) != 0) {
        Close();
        return false;
    }
    return true;
}

void PtyClient::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool PtyClient::Write(std::string_view bytes)
{
    const Clock::time_point until = Clock::now() + std::chrono::seconds(5);
    while (!bytes.empty() && fd_ >= 0) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        // A full buffer or an interrupted call is retried until the five seconds are up; other
        // errors end the write at once.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (Clock::now() > until)
            return false;
        pollfd fd{fd_, POLLOUT, 0};
        ::poll(&fd, 1, 50);
    }
    return bytes.empty();
}

bool PtyClient::ReadSome(Clock::time_point until)
{
    if (fd_ < 0 || hungUp_)
        return false;
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::max(Clock::duration::zero(), until - Clock::now()));
    pollfd fd{fd_, POLLIN, 0};
    // The cast above rounds down, so the extra millisecond keeps a remainder such as 0.4 ms from
    // becoming a zero timeout and a busy loop.
    const int ready = ::poll(&fd, 1, static_cast<int>(remaining.count()) + 1);
    // A timeout or an interrupted poll is not a hang-up; the caller checks its own deadline.
    if (ready <= 0)
        return true;
    // Input is handled before POLLHUP because both can be set together, and the last bytes must be
    // read before the hang-up is recorded.
    if (fd.revents & POLLIN) {
        char buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            const Chunk chunk{std::string(buffer, static_cast<std::size_t>(n)), Clock::now()};
            received_ += chunk.bytes;
            chunks_.push_back(chunk);
            return true;
        }
        if (n == 0 || errno == EIO) {
            hungUp_ = true;
            return false;
        }
        return true;
    }
    if (fd.revents & (POLLHUP | POLLERR)) {
        hungUp_ = true;
        return false;
    }
    return true;
}

bool PtyClient::ReadUntil(const std::function<bool(const std::string &)> &done,
                          std::chrono::milliseconds deadline)
{
    const Clock::time_point until = Clock::now() + deadline;
    while (!done(received_)) {
        if (Clock::now() >= until || !ReadSome(until))
            return done(received_);
    }
    return true;
}

bool PtyClient::ReadUntilEndsWith(std::string_view suffix, std::chrono::milliseconds deadline)
{
    return ReadUntil(
        [suffix](const std::string &bytes) {
            return bytes.size() >= suffix.size() &&
                   std::string_view(bytes).substr(bytes.size() - suffix.size()) == suffix;
        },
        deadline);
}

bool PtyClient::ReadAtLeast(std::size_t count, std::chrono::milliseconds deadline)
{
    return ReadUntil([count](const std::string &bytes) { return bytes.size() >= count; }, deadline);
}

bool PtyClient::WaitForHangUp(std::chrono::milliseconds deadline)
{
    const Clock::time_point until = Clock::now() + deadline;
    while (!hungUp_ && Clock::now() < until)
        ReadSome(until);
    return hungUp_;
}

// Adds up chunk sizes until they pass the index: with chunks of 8 and 7 bytes, index 7 belongs to
// the first and index 8 to the second. An index past the end gets the last chunk's time, or the
// clock's epoch if nothing was read.
PtyClient::Clock::time_point PtyClient::ByteTime(std::size_t index) const
{
    std::size_t end = 0;
    for (const Chunk &chunk : chunks_) {
        end += chunk.bytes.size();
        if (index < end)
            return chunk.at;
    }
    return chunks_.empty() ? Clock::time_point() : chunks_.back().at;
}

PtyClient::Clock::duration PtyClient::LongestGap(std::size_t from, std::size_t to) const
{
    Clock::duration longest = Clock::duration::zero();
    // Starting at from + 1 leaves out the pause before the range itself. Bytes from one read share
    // a time and add no gap.
    for (std::size_t i = from + 1; i < to && i < received_.size(); ++i)
        longest = std::max(longest, ByteTime(i) - ByteTime(i - 1));
    return longest;
}

// Both are cleared together because ByteTime finds bytes by their offset in received_. The
// descriptor and the hang-up flag are left alone.
void PtyClient::Forget()
{
    received_.clear();
    chunks_.clear();
}

} // namespace psusim::testing
