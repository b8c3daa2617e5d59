// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One measured figure against its floor and target, printed as one line of the result table.

#include <string>

struct Figure
{
    std::string name;
    std::string value; // as measured, with its unit and sample size
    std::string floor; // what the design cannot beat
    std::string target;
    enum class Verdict { Met, NotMet, NotMeasured } verdict = Verdict::NotMeasured;

    static Figure Judged(std::string name, std::string value, std::string floor, std::string target,
                         bool met);
    static Figure Unmeasured(std::string name, std::string reason, std::string floor,
                             std::string target);
    std::string Line() const;
};

// "%.1f" style formatting without iostream state.
std::string Fixed(double value, int decimals);
// Values as the figures show them: "300.2 ms", "0.22 %" of a share, "9.85 MiB" of KiB.
std::string Ms(double ms);
std::string Percent(double share);
std::string MiB(long kib);
