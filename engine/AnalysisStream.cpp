#include "engine/AnalysisStream.h"

#include <algorithm>

namespace orukan
{

void AnalysisStream::push (const float* samples, int count) noexcept
{
    int written = 0;

    while (written < count)
    {
        int granted = 0;
        {
            // The scope publishes the samples to the reader when it ends.
            const auto scope = fifo.write (count - written);
            granted = scope.blockSize1 + scope.blockSize2;

            if (granted == 0)
                break; // full: the newest samples are dropped

            std::copy_n (samples + written, scope.blockSize1, buffer.data() + scope.startIndex1);
            std::copy_n (samples + written + scope.blockSize1, scope.blockSize2, buffer.data() + scope.startIndex2);
        }

        published.fetch_add (static_cast<std::uint64_t> (granted));
        written += granted;
    }
}

int AnalysisStream::pull (float* destination, int maxCount) noexcept
{
    // Skip what was published before the stream was last emptied, without delivering it.
    const auto discardMark = discardUpTo.load();
    if (discardMark > consumed)
    {
        const auto stale = std::min<std::uint64_t> (discardMark - consumed, static_cast<std::uint64_t> (fifo.getNumReady()));
        fifo.finishedRead (static_cast<int> (stale));
        consumed += stale;
    }

    const int n = std::min (fifo.getNumReady(), maxCount);

    if (n <= 0)
        return 0;

    {
        const auto scope = fifo.read (n);
        std::copy_n (buffer.data() + scope.startIndex1, scope.blockSize1, destination);
        std::copy_n (buffer.data() + scope.startIndex2, scope.blockSize2, destination + scope.blockSize1);
    }

    consumed += static_cast<std::uint64_t> (n);
    return n;
}

// Resetting the fifo's positions here could hand a pull in progress slots that are being
// rewritten, or push the read position past the written data. Instead only the writer ever moves
// the write position and only the reader the read position: this records how many samples have
// been published so far, and the reader's next pull skips exactly those before it delivers
// anything. No lock, no wait, and both positions stay within the ring; a pull already under way
// delivers complete samples published before the emptying.
void AnalysisStream::clear() noexcept
{
    discardUpTo.store (published.load());
}

} // namespace orukan
