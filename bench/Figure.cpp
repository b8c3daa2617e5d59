// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/Figure.h"

#include <cstdio>

// Builds the rows of the result table and formats the numbers in them. A row is either judged,
// with its verdict fixed by the caller's comparison, or unmeasured, with the reason placed where
// the value would stand; Line then joins the parts into text.
Figure Figure::Judged(std::string name, std::string value, std::string floor, std::string target,
                      bool met)
{
    return {std::move(name), std::move(value), std::move(floor), std::move(target),
            met ? Verdict::Met : Verdict::NotMet};
}

Figure Figure::Unmeasured(std::string name, std::string reason, std::string floor,
                          std::string target)
{
    return {std::move(name), "not measured (" + reason + ")", std::move(floor), std::move(target),
            Verdict::NotMeasured};
}

std::string Figure::Line() const
{
    const char *verdictText = verdict == Verdict::Met      ? "met"
                              : verdict == Verdict::NotMet ? "not met"
                                                           : "not measured";
    return name + " | " + value + " | floor " + floor + " | target " + target + " | " + verdictText;
}

std::string Fixed(double value, int decimals)
{
    // Output beyond 63 characters is cut off rather than overrunning the buffer.
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Ms(double ms)
{
    return Fixed(ms, 1) + " ms";
}

std::string Percent(double share)
{
    // The share is a fraction of one, so 0.0022 shows as "0.22 %".
    return Fixed(100.0 * share, 2) + " %";
}

std::string MiB(long kib)
{
    return Fixed(kib / 1024.0, 2) + " MiB";
}
