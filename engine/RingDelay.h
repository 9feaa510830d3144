#pragma once

#include <algorithm>
#include <vector>

namespace orukan
{

/** A single-precision delay line of power-of-two length, addressed with a mask.

    Every delay line of the plug-in reads the same way: after a push, read (d) is the sample pushed
    d pushes before the latest, so read (0) is the newest and push followed by read (L) delays the
    stream by exactly L samples. A delay of the length or more wraps.
*/
class RingDelay
{
public:
    /** Sizes the ring to the smallest power of two that is at least max (minLength, 2) and zeroes
        it. The only operation that allocates. */
    void prepare (int minLength)
    {
        const int length = lengthFor (minLength);
        buffer.assign (static_cast<size_t> (length), 0.0f);
        mask = length - 1;
        writeIndex = 0;
    }

    /** Frees the storage; push and read must not be called until the next prepare. */
    void release()
    {
        std::vector<float>().swap (buffer);
        mask = 0;
        writeIndex = 0;
    }

    void clear() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        writeIndex = 0;
    }

    void push (float x) noexcept
    {
        buffer[static_cast<size_t> (writeIndex)] = x;
        writeIndex = (writeIndex + 1) & mask;
    }

    float read (int delay) const noexcept
    {
        return buffer[static_cast<size_t> ((writeIndex - 1 - delay) & mask)];
    }

    /** The length prepare (minLength) gives. */
    static constexpr int lengthFor (int minLength) noexcept
    {
        int length = 2;
        while (length < minLength && length < maxLength)
            length <<= 1;
        return length;
    }

    int getLength() const noexcept { return static_cast<int> (buffer.size()); }
    int getMask() const noexcept { return mask; }

private:
    // Keeps the doubling loop from overflowing; far beyond any delay the engine asks for.
    static constexpr int maxLength = 1 << 30;

    std::vector<float> buffer;
    int mask = 0;
    int writeIndex = 0;
};

} // namespace orukan
