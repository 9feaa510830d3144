#pragma once

#include <cstdint>

namespace orukan::test
{

/** Counts heap allocations made by the current thread while it is alive.

    The test program replaces the global operator new and delete (every plain, array, sized, aligned
    and nothrow form) and, with glibc, malloc, calloc and realloc, so that containers, JUCE's heap
    blocks and C allocations are all seen. Allocations on other threads and outside a counter's
    lifetime are not counted. Counters nest; each reports what happened during its own lifetime.
*/
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    /** Allocations on this thread since construction. */
    int64_t getCount() const noexcept;

private:
    int64_t startCount;
    bool wasCounting;
};

/** True when malloc itself is intercepted (glibc), not only operator new. */
bool mallocIsCounted() noexcept;

} // namespace orukan::test
