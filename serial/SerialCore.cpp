// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/SerialCore.h"

#include <cerrno>
#include <chrono>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace serial {

namespace {

std::string ErrnoText(int err)
{
    return std::error_code(err, std::generic_category()).message();
}

std::string BusyText(const std::string &path)
{
    return path + " is in use: another program holds the port";
}

std::string OpenErrorText(const std::string &path, int err)
{
    switch (err) {
    case ENOENT:
    case ENXIO:
    case ENODEV: return "no such device " + path;
    case EACCES:
    case EPERM:
        return "permission denied on " + path +
               "; add your user to the dialout group (sudo usermod -aG dialout $USER) "
               "and log in again";
    case EBUSY: return BusyText(path);
    default: return "cannot open " + path + ": " + ErrnoText(err);
    }
}

// 9600 baud, 8 data bits, no parity, 1 stop bit, no hardware or software flow control.
bool ApplyLineSettings(int fd, termios tio)
{
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, B9600) != 0 || cfsetospeed(&tio, B9600) != 0)
        return false;
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

// Why the node at path is no serial line, or empty when it is one: a character device of the
// kernel's tty subsystem, not the console, the controlling terminal, the pty multiplexer or a
// virtual console. Decided from stat and sysfs alone, so that nothing else is ever opened.
std::string NotASerialLine(const std::string &path, const struct stat &st)
{
    const std::string prefix = path + " is not a serial device";
    if (S_ISFIFO(st.st_mode))
        return prefix + " (a FIFO)";
    if (S_ISREG(st.st_mode))
        return prefix + " (a regular file)";
    if (S_ISDIR(st.st_mode))
        return prefix + " (a directory)";
    if (S_ISBLK(st.st_mode))
        return prefix + " (a block device)";
    if (!S_ISCHR(st.st_mode))
        return prefix;
    const unsigned major = ::major(st.st_rdev), minor = ::minor(st.st_rdev);
    if (major == 5 || (major == 4 && minor < 64))
        return prefix + " (a console or terminal multiplexer)";
    const std::string sys =
        "/sys/dev/char/" + std::to_string(major) + ":" + std::to_string(minor) + "/subsystem";
    char target[4096];
    const ssize_t len = ::readlink(sys.c_str(), target, sizeof target - 1);
    if (len <= 0) {
        // Pseudo-terminal slaves have no sysfs entry.
        return major >= 136 && major <= 143 ? std::string() : prefix;
    }
    target[len] = '\0';
    const std::string subsystem = std::string(target).substr(std::string(target).rfind('/') + 1);
    return subsystem == "tty" ? std::string() : prefix + " (a " + subsystem + " device)";
}

} // namespace

SerialCore::SerialCore(BurstHandler onBurst, LostHandler onLost)
    : onBurst_(std::move(onBurst)), onLost_(std::move(onLost))
{
}

SerialCore::~SerialCore()
{
    Close();
}

OpenResult SerialCore::Open(const std::string &devicePath)
{
    Close();

    struct stat st;
    if (::stat(devicePath.c_str(), &st) != 0)
        return {false, OpenErrorText(devicePath, errno)};
    if (std::string refusal = NotASerialLine(devicePath, st); !refusal.empty())
        return {false, std::move(refusal)};

    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {false, OpenErrorText(devicePath, errno)};

    bool exclusive = false;
    auto fail = [&](std::string reason) {
        if (exclusive)
            ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return OpenResult{false, std::move(reason)};
    };

    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return fail(devicePath + " is not a serial device");

    // flock keeps out other processes even when running as root, which TIOCEXCL does not.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        return fail(err == EWOULDBLOCK ? BusyText(devicePath)
                                       : "cannot lock " + devicePath + ": " + ErrnoText(err));
    }
    if (::ioctl(fd, TIOCEXCL) != 0)
        return fail("cannot take exclusive use of " + devicePath + ": " + ErrnoText(errno));
    exclusive = true;

    if (!ApplyLineSettings(fd, tio))
        return fail("cannot set 9600 8N1 on " + devicePath + ": " + ErrnoText(errno));
    savedSettings_ = tio;

    // A pseudo-terminal or a three-wire adapter has no modem lines; that is no reason to fail.
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)::ioctl(fd, TIOCMBIS, &lines);
    tcflush(fd, TCIOFLUSH);

    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0)
        return fail("cannot open " + devicePath + ": " + ErrnoText(errno));

    fd_ = fd;
    wakeFd_ = wakeFd;
    stopping_ = false;
    lost_ = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.clear();
        accepting_ = true;
    }
    started_ = true;
    try {
        reader_ = std::thread(&SerialCore::ReaderLoop, this);
        writer_ = std::thread(&SerialCore::WriterLoop, this);
    } catch (const std::system_error &e) {
        Close();
        return {false, "cannot open " + devicePath + ": " + e.what()};
    }
    return {true, {}};
}

void SerialCore::Close()
{
    if (!started_)
        return;
    const bool drained = Drain();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        accepting_ = false;
        queue_.clear();
    }
    queueChanged_.notify_all();
    Wake();
    if (reader_.joinable())
        reader_.join();
    if (writer_.joinable())
        writer_.join();
    Release(drained);
    started_ = false;
    stopping_ = false;
    lost_ = false;
}

bool SerialCore::Drain()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(DrainMs);
    {
        std::unique_lock<std::mutex> lock(mutex_);
        accepting_ = false;
        chunkWritten_.wait_until(lock, deadline,
                                 [this] { return lost_ || (queue_.empty() && !writing_); });
        if (lost_ || !queue_.empty() || writing_)
            return false;
    }
    // Then the driver's own buffer, where the device reports one.
    int queued = 0;
    while (::ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool SerialCore::Write(const uint8_t *data, size_t n)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!accepting_)
            return false;
        if (n == 0)
            return true;
        queue_.emplace_back(data, data + n);
    }
    queueChanged_.notify_one();
    return true;
}

bool SerialCore::IsOpen() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return accepting_;
}

void SerialCore::ReaderLoop()
{
    using Clock = std::chrono::steady_clock;
    const auto silence = std::chrono::milliseconds(SilenceMs);

    uint8_t burst[MaxBurst];
    size_t pending = 0;
    Clock::time_point firstByte{}, lastByte{};
    auto deliver = [&] {
        if (pending > 0) {
            onBurst_(burst, pending, firstByte);
            pending = 0;
        }
    };

    for (;;) {
        int timeoutMs = -1;
        if (pending > 0) {
            const auto left = lastByte + silence - Clock::now();
            if (left <= Clock::duration::zero()) {
                deliver();
                continue;
            }
            timeoutMs =
                static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        }

        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int rc = ::poll(fds, 2, timeoutMs);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (stopping_)
            return; // Close discards whatever is pending.
        if (fds[1].revents != 0 && lost_)
            break; // The writer found the device gone.
        if (rc == 0)
            continue;

        const short events = fds[0].revents;
        const bool hangup = (events & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        if (events & POLLIN) {
            // Read even on a hangup: bytes that arrived before it still belong to the burst.
            const ssize_t got = ::read(fd_, burst + pending, MaxBurst - pending);
            if (got > 0) {
                lastByte = Clock::now();
                if (pending == 0)
                    firstByte = lastByte;
                pending += static_cast<size_t>(got);
                if (pending == MaxBurst)
                    deliver();
                continue;
            }
            if (got < 0 && (errno == EAGAIN || errno == EINTR) && !hangup)
                continue;
            break; // End of file, EIO, or a hangup with nothing left to read.
        }
        if (hangup)
            break;
    }

    deliver();
    MarkLost();
    if (onLost_)
        onLost_();
}

void SerialCore::WriterLoop()
{
    for (;;) {
        std::vector<uint8_t> chunk;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            queueChanged_.wait(lock, [this] { return stopping_ || lost_ || !queue_.empty(); });
            if (stopping_ || lost_)
                return;
            chunk = std::move(queue_.front());
            queue_.pop_front();
            writing_ = true;
        }
        const bool written = WriteAll(chunk);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            writing_ = false;
        }
        chunkWritten_.notify_all();
        if (!written)
            return;
    }
}

bool SerialCore::WriteAll(const std::vector<uint8_t> &chunk)
{
    size_t done = 0;
    while (done < chunk.size()) {
        if (stopping_ || lost_)
            return false;
        const ssize_t put = ::write(fd_, chunk.data() + done, chunk.size() - done);
        if (put > 0) {
            done += static_cast<size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && errno == EAGAIN) {
            pollfd fds[2] = {{fd_, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                break;
            if (fds[1].revents != 0)
                return false; // Stopping or lost.
            continue;         // Writable, or a hangup that the next write reports.
        }
        break;
    }
    if (done == chunk.size())
        return true;
    MarkLost();
    return false;
}

void SerialCore::MarkLost()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lost_ = true;
        accepting_ = false;
        queue_.clear();
    }
    queueChanged_.notify_all();
    chunkWritten_.notify_all();
    Wake();
}

void SerialCore::Wake()
{
    // The counter is never read back: once raised it keeps both threads' polls awake until
    // they notice the flag and return.
    const uint64_t one = 1;
    ssize_t put;
    do {
        put = ::write(wakeFd_, &one, sizeof one);
    } while (put < 0 && errno == EINTR);
}

void SerialCore::Release(bool drained)
{
    // Unsent output is discarded only when the drain gave up: close() would otherwise wait for
    // it (up to half a minute on a serial port). After a full drain it must stay, because on a
    // pseudo-terminal an output flush also throws away what the far end has not read yet.
    tcflush(fd_, drained ? TCIFLUSH : TCIOFLUSH);
    // The next program finds the line as this one found it (fails harmlessly on a lost one).
    tcsetattr(fd_, TCSANOW, &savedSettings_);
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    ::close(wakeFd_);
    fd_ = -1;
    wakeFd_ = -1;
}

} // namespace serial
