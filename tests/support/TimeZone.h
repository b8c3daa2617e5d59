// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sets TZ for a scope, so that local times in a test do not depend on the machine's zone.

#include <cstdlib>
#include <ctime>
#include <string>

class TimeZone
{
public:
    explicit TimeZone(const char *tz)
    {
        if (const char *old = std::getenv("TZ"))
            old_ = old, hadOld_ = true;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZone()
    {
        hadOld_ ? setenv("TZ", old_.c_str(), 1) : unsetenv("TZ");
        tzset();
    }
    TimeZone(const TimeZone &) = delete;
    TimeZone &operator=(const TimeZone &) = delete;

private:
    std::string old_;
    bool hadOld_ = false;
};
