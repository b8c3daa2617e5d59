// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A C locale whose decimal point is ",", made for the test when the machine has none: numbers
// written under it show whether a formatter follows the locale.

#include <string>

class CommaLocale
{
public:
    // Sets LC_ALL and the global C++ locale; Active() tells whether it worked.
    CommaLocale();
    ~CommaLocale();
    bool Active() const { return active_; }
    const std::string &Why() const { return why_; }

private:
    bool active_ = false;
    std::string why_;
    std::string dir_;
};
