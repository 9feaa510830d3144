#pragma once

namespace orukan
{

/** Which instruction set the kernels of FitKernels and AudioKernels run on.

    Each kernel is written once and compiled twice: for the x86-64 baseline (SSE2), which every
    machine that can load the plug-in has, and for AVX2, used only when the processor reports it
    (with FMA) at run time. Nothing here needs anything from the build but GCC-style target
    attributes, so the plug-in binary itself never requires more than the baseline.
*/
namespace InstructionSet
{
    /** True when the AVX2 kernels run on this machine. */
    bool usingAvx2() noexcept;

    /** The kernels' one choice of path: avx2 when usingAvx2(), baseline otherwise. */
    template <typename Paths>
    const Paths& choose (const Paths& baseline, const Paths& avx2) noexcept
    {
        return usingAvx2() ? avx2 : baseline;
    }

    /** While one lives, the kernels run their baseline paths even where AVX2 is available, so
        tests and benchmarks can reach the code every other machine runs. The destructor puts back
        the choice that held before, so a failing test cannot leave the baseline forced on the
        tests after it. Not for the audio path: the choice is process-wide. */
    class ScopedBaseline
    {
    public:
        /** Forces the baseline when baselineOnly is true; false leaves the choice as it is, for
            tests that run both ways from one parameter. */
        explicit ScopedBaseline (bool baselineOnly = true) noexcept;
        ~ScopedBaseline();

        ScopedBaseline (const ScopedBaseline&) = delete;
        ScopedBaseline& operator= (const ScopedBaseline&) = delete;

    private:
        bool previous;
    };
} // namespace InstructionSet

} // namespace orukan

// For the kernels' own source files: the target attributes of their AVX2 paths.
#if defined(__x86_64__) || defined(_M_X64)
#define ORUKAN_X86 1
#define ORUKAN_AVX2_TARGET __attribute__ ((target ("avx2,fma")))
  // Single-precision kernels must not fuse multiplies into adds, so they get AVX2 alone.
#define ORUKAN_AVX2_NO_FMA_TARGET __attribute__ ((target ("avx2")))
#else
#define ORUKAN_X86 0
#endif
