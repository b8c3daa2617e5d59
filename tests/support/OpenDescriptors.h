// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The number of file descriptors this process holds open, to see leaks.

int OpenDescriptorCount();
