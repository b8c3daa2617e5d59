// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace psusim {

// A pty pair: the non-blocking master the simulator talks through, and a slave descriptor of its
// own kept open so that the panel closing its end is no hang-up. Optionally a symbolic link to
// the slave. Not thread-safe; one owner at a time.
class PseudoTerminal
{
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool Open(std::string *error);
    // Creates parent folders, replaces an existing link, refuses to replace anything else.
    bool CreateLink(const std::string &linkPath, std::string *error);
    // Closes both descriptors and removes the link if it still points at this slave.
    void Close();

    bool IsOpen() const { return master_ >= 0; }
    int MasterFd() const { return master_; }
    const std::string &SlavePath() const { return slavePath_; }

private:
    void RemoveLink();

    int master_ = -1;
    int ownSlave_ = -1;
    std::string slavePath_;
    std::string linkPath_;
};

} // namespace psusim
