// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/OpenDescriptors.h"

#include <dirent.h>

int OpenDescriptorCount()
{
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    closedir(dir);
    // The directory stream's own descriptor was counted too.
    return count - 1;
}
