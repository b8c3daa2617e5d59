// SPDX-License-Identifier: GPL-3.0-or-later
#include "PtyPair.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Opens a pseudo-terminal and moves bytes through its master end under a time limit. The
// constructor either gets the master fully ready or leaves the object invalid, with master_ at -1.
// The descriptor is non-blocking, so the timed methods turn their deadline into a fixed end point
// and sleep in poll between attempts, while DrainMaster stops at the first read that finds
// nothing.
int RemainingMs(std::chrono::steady_clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    // A negative timeout would make poll wait for ever, so a passed deadline becomes 0.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace

PtyPair::PtyPair()
{
    // O_NONBLOCK keeps read and write from sleeping past the deadlines below.
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    const char *name = nullptr;
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || (name = ::ptsname(fd)) == nullptr) {
        ::close(fd);
        return;
    }
    master_ = fd;
    // ptsname returns a static buffer that a later call may overwrite, hence the copy.
    slavePath_ = name;
}

PtyPair::~PtyPair()
{
    CloseMaster();
}

bool PtyPair::WriteMaster(const std::string &bytes, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (put > 0) {
            done += static_cast<size_t>(put);
            continue;
        }
        if (put < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        pollfd pfd{master_, POLLOUT, 0};
        if (::poll(&pfd, 1, RemainingMs(end)) == 0)
            return false;
    }
    return true;
}

std::string PtyPair::ReadMaster(size_t count, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    std::string got;
    char buf[4096];
    while (got.size() < count) {
        // Asks for no more than is still missing, so extra bytes stay queued for the next read.
        const ssize_t n =
            ::read(master_, buf, sizeof buf < count - got.size() ? sizeof buf : count - got.size());
        if (n > 0) {
            got.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EAGAIN while the slave is open, EIO while it is closed: both mean wait for more.
        const int ms = RemainingMs(end);
        if (ms == 0)
            break;
        pollfd pfd{master_, POLLIN, 0};
        if (::poll(&pfd, 1, ms) < 0 && errno != EINTR)
            break;
        // With no slave open the master reports a hangup at once; look again shortly.
        if ((pfd.revents & POLLHUP) && !(pfd.revents & POLLIN))
            ::usleep(5000);
    }
    return got;
}

std::string PtyPair::DrainMaster()
{
    std::string got;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0)
            got.append(buf, static_cast<size_t>(n));
        else if (!(n < 0 && errno == EINTR))
            return got;
    }
}

void PtyPair::CloseMaster()
{
    if (master_ >= 0)
        ::close(master_);
    // Makes IsValid false and turns a second call, such as the destructor's, into a no-op.
    master_ = -1;
}
