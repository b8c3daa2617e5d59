// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Order statistics over a sample of measurements.

#include <vector>

// The p-th percentile (0..100) by linear interpolation between closest ranks; 0 for no samples.
double Percentile(std::vector<double> samples, double p);
inline double Median(const std::vector<double> &samples)
{
    return Percentile(samples, 50);
}
