#pragma once

#include "engine/FilterDesign.h"

namespace orukan
{

/** One second-order section in transposed direct form II, all in single precision.

    Seven floats: the normalised coefficients (a0 = 1) and the two state values. Writing
    coefficients never touches the state, and clearing the state keeps the coefficients, so the
    engine can redesign a running section every few samples without a click.
*/
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    void setCoefficients (float newB0, float newB1, float newB2, float newA1, float newA2) noexcept
    {
        b0 = newB0;
        b1 = newB1;
        b2 = newB2;
        a1 = newA1;
        a2 = newA2;
    }

    /** Loads a double-precision design, rounding each coefficient to float. */
    void setCoefficients (const BiquadCoefficients& c) noexcept
    {
        setCoefficients (static_cast<float> (c.b0), static_cast<float> (c.b1), static_cast<float> (c.b2),
                         static_cast<float> (c.a1), static_cast<float> (c.a2));
    }

    void setIdentity() noexcept { setCoefficients (1.0f, 0.0f, 0.0f, 0.0f, 0.0f); }

    void clear() noexcept
    {
        s1 = 0.0f;
        s2 = 0.0f;
    }

    float processSample (float x) noexcept { return step (x, s1, s2); }

    /** processSample over n samples in place. The state is stepped in locals, which the
        compiler can keep in registers (x might otherwise alias it). */
    void processBlock (float* x, int n) noexcept
    {
        float z1 = s1, z2 = s2;
        for (int i = 0; i < n; ++i)
            x[i] = step (x[i], z1, z2);
        s1 = z1;
        s2 = z2;
    }

private:
    float step (float x, float& z1, float& z2) const noexcept
    {
        const float y = b0 * x + z1;
        z1 = (b1 * x - a1 * y) + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

} // namespace orukan
