// Timing helpers the benchmarks share.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include <time.h>

namespace NorvaBench
{
    // CPU seconds of the calling thread: steadier than the wall clock on a shared
    // machine, and not stretched by llvmpipe's threads.
    inline double threadCpuSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    }

    // CPU seconds of every thread of the process: with the wall clock, how many
    // cores a parallel piece of work kept busy.
    inline double processCpuSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    }

    // The middle value (the mean of the two middle ones of an even count); 0 for none.
    inline double median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }
}
