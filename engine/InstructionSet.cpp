/*
 * Decides at run time whether the AVX2 kernels run. The processor's AVX2 and FMA support is probed
 * once and cached, and a process-wide flag, set and restored by ScopedBaseline, can force the
 * baseline path over it.
 */
#include "engine/InstructionSet.h"

#include <atomic>

namespace orukan::InstructionSet
{

namespace
{
    std::atomic<bool> baselineForced{false};

    bool cpuHasAvx2() noexcept
    {
#if ORUKAN_X86
        static const bool has = []
        {
            __builtin_cpu_init();
            return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
        }();
        return has;
#else
        return false;
#endif
    }
} // namespace

bool usingAvx2() noexcept
{
    return cpuHasAvx2() && !baselineForced.load (std::memory_order_relaxed);
}

// Keeps the flag as it stood, so nested scopes unwind back to it in reverse order.
ScopedBaseline::ScopedBaseline (bool baselineOnly) noexcept
    : previous (baselineForced.load (std::memory_order_relaxed))
{
    if (baselineOnly)
        baselineForced.store (true, std::memory_order_relaxed);
}

ScopedBaseline::~ScopedBaseline()
{
    baselineForced.store (previous, std::memory_order_relaxed);
}

} // namespace orukan::InstructionSet
