#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace orukan
{

/** A lock-free single-producer, single-consumer stream of float samples: the audio thread writes
    what the editor's spectrum shows, the editor's timer reads it.

    push never waits: what does not fit is dropped. pull moves up to maxCount waiting samples,
    oldest first. clear empties the stream from a third thread while the writer is idle (the host
    never prepares or resets during a block) and the reader may be pulling.
*/
class AnalysisStream
{
public:
    /** Slots of the ring; at most capacity - 1 samples wait at once. */
    static constexpr int capacity = 8192;

    /** Writer only. Appends what fits and drops the rest. */
    void push (const float* samples, int count) noexcept;

    /** Reader only. Copies up to maxCount samples into destination and returns how many. */
    int pull (float* destination, int maxCount) noexcept;

    /** Any thread but the writer's, while the writer is idle: everything pushed so far is never
        delivered. */
    void clear() noexcept;

private:
    juce::AbstractFifo fifo{capacity};
    std::array<float, capacity> buffer{};

    // Emptying without touching the reader's position: the writer counts every sample it
    // publishes; clear records that count, and the reader first skips everything published up
    // to it. See clear().
    std::atomic<std::uint64_t> published{0};
    std::atomic<std::uint64_t> discardUpTo{0};
    std::uint64_t consumed = 0; // reader only
};

} // namespace orukan
