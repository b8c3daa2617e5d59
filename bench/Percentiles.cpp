// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/Percentiles.h"

#include <algorithm>
#include <cmath>

// Sorts its own copy of the samples and interpolates at a fractional rank. For {10, 20, 30, 40}
// and p = 90 the rank is 2.7, giving 30 + 0.7 * 10 = 37.
double Percentile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const double rank = std::clamp(p, 0.0, 100.0) / 100.0 * (samples.size() - 1);
    const auto below = static_cast<size_t>(std::floor(rank));
    // At p = 100 the lower index is already the last one, so the upper is held there.
    const size_t above = std::min(below + 1, samples.size() - 1);
    return samples[below] + (rank - below) * (samples[above] - samples[below]);
}
