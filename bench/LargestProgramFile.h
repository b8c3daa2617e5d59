// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// The largest program file the panel takes: the most rows, each padded so that the whole is just
// under the size bound, as a user's largest file would be.
std::string LargestProgramFile();
