#pragma once

#include <unistd.h>

#include <cstdio>

// The machine's load (the one-minute average of runnable processes) and its cores: every
// benchmark prints them beside its figures, which a busy machine skews.
inline void PrintMachineLoad()
{
    double load = -1;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = -1;
        std::fclose(f);
    }
    std::printf("machine load %.2f on %ld cores\n", load, sysconf(_SC_NPROCESSORS_ONLN));
}
