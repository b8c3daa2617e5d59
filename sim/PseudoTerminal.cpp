// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/PseudoTerminal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace psusim {

namespace fs = std::filesystem;

namespace {

// Opens a pseudo-terminal pair, sets the slave to raw mode and publishes it under an optional
// symbolic link. Open must succeed before CreateLink, which links to the slave path that Open
// stored. Failures return false and fill the caller's error text if one was passed; a failing Open
// also closes what it had opened. Close undoes both steps, may be called repeatedly and runs from
// the destructor.
void SetError(std::string *error, const std::string &text)
{
    if (error)
        *error = text;
}

std::string SystemError(const char *what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

PseudoTerminal::~PseudoTerminal()
{
    Close();
}

bool PseudoTerminal::Open(std::string *error)
{
    // Lets Open be called again without leaking the earlier descriptors.
    Close();
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) {
        SetError(error, SystemError("posix_openpt"));
        return false;
    }
    char name[128];
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, name, sizeof name) != 0) {
        // The message is built before Close, whose own system calls could overwrite errno.
        SetError(error, SystemError("grantpt/unlockpt/ptsname"));
        Close();
        return false;
    }
    slavePath_ = name;
    ownSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (ownSlave_ < 0) {
        SetError(error, SystemError("open slave"));
        Close();
        return false;
    }
    termios settings{};
    if (tcgetattr(ownSlave_, &settings) != 0) {
        SetError(error, SystemError("tcgetattr"));
        Close();
        return false;
    }
    // Raw mode turns off echo, line buffering and CR/LF translation, which would otherwise alter
    // the bytes.
    cfmakeraw(&settings);
    cfsetispeed(&settings, B9600);
    cfsetospeed(&settings, B9600);
    if (tcsetattr(ownSlave_, TCSANOW, &settings) != 0) {
        SetError(error, SystemError("tcsetattr"));
        Close();
        return false;
    }
    // Keeps the master's other flags. A reader that loops until nothing is left needs this mode to
    // get EAGAIN instead of blocking.
    const int flags = fcntl(master_, F_GETFL);
    if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) {
        SetError(error, SystemError("fcntl O_NONBLOCK"));
        Close();
        return false;
    }
    return true;
}

bool PseudoTerminal::CreateLink(const std::string &linkPath, std::string *error)
{
    if (!IsOpen()) {
        SetError(error, "no pty to link to");
        return false;
    }
    std::error_code ec;
    const fs::path link(linkPath);
    if (link.has_parent_path()) {
        fs::create_directories(link.parent_path(), ec);
        if (ec) {
            SetError(error, "cannot create " + link.parent_path().string() + ": " + ec.message());
            return false;
        }
    }
    // symlink_status looks at the link itself, so a dangling old link still counts as a link and
    // may be replaced.
    const fs::file_status existing = fs::symlink_status(link, ec);
    if (fs::exists(existing) && !fs::is_symlink(existing)) {
        SetError(error, linkPath + " exists and is not a symbolic link");
        return false;
    }
    // Make the link beside its final place, then rename over any old link in one step.
    const fs::path temporary = link.string() + ".psusim-" + std::to_string(::getpid());
    // A leftover under this name would make create_symlink fail.
    fs::remove(temporary, ec);
    fs::create_symlink(slavePath_, temporary, ec);
    if (!ec)
        fs::rename(temporary, link, ec);
    if (ec) {
        fs::remove(temporary, ec);
        SetError(error, "cannot link " + linkPath + ": " + ec.message());
        return false;
    }
    linkPath_ = linkPath;
    return true;
}

void PseudoTerminal::RemoveLink()
{
    if (linkPath_.empty())
        return;
    std::error_code ec;
    // Another process may have pointed the same path at its own slave meanwhile; the comparison
    // leaves that link alone.
    if (fs::is_symlink(fs::symlink_status(linkPath_, ec)) &&
        fs::read_symlink(linkPath_, ec).string() == slavePath_)
        fs::remove(linkPath_, ec);
    linkPath_.clear();
}

void PseudoTerminal::Close()
{
    RemoveLink();
    if (master_ >= 0)
        ::close(master_);
    if (ownSlave_ >= 0)
        ::close(ownSlave_);
    master_ = -1;
    ownSlave_ = -1;
}

} // namespace psusim
