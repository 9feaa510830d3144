#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <vector>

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
    /** Slots of the ring; at most capacity - 1 samples wait at once.

        The reader empties the stream on every tick of a 30 Hz timer, which at 384 kHz means
        12 800 samples a tick. The ring holds more than two such ticks, so a late tick loses
        nothing, and up to 65 kHz it holds half a second, so even a message thread that stalls
        that long finds one unbroken stretch of audio waiting; a longer stall drops the newest
        samples until the reader catches up. */
    static constexpr int capacity = 32768;

    /** Writer only. Appends what fits and drops the rest. */
    void push (const float* samples, int count) noexcept;

    /** Reader only. Copies up to maxCount samples into destination and returns how many. */
    int pull (float* destination, int maxCount) noexcept;

    /** Any thread but the writer's, while the writer is idle: everything pushed so far is never
        delivered. */
    void clear() noexcept;

private:
    juce::AbstractFifo fifo{capacity};
    // On the heap: the processor, and with it the stream, may live on a small thread stack.
    std::vector<float> buffer = std::vector<float> (static_cast<size_t> (capacity));

    // Emptying without touching the reader's position: the writer counts every sample it
    // publishes; clear records that count, and the reader first skips everything published up
    // to it. See clear().
    std::atomic<std::uint64_t> published{0};
    std::atomic<std::uint64_t> discardUpTo{0};
    std::uint64_t consumed = 0; // reader only
};

} // namespace orukan
