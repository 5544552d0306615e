#pragma once

#include "engine/Lanes.h"

namespace truko
{
// A state-variable (TPT) filter kernel in four lanes: each lane its own filter (coefficients
// and state), all stepped by the same sample-by-sample recurrence.
struct TptLanes
{
    Lanes gPlusR2, g, h, s1, s2;

    template <typename Kernel>
    static TptLanes of (const Kernel& a, const Kernel& b, const Kernel& c, const Kernel& d) noexcept
    {
        using lanes::quadOf;
        return { quadOf (a.g + a.R2, b.g + b.R2, c.g + c.R2, d.g + d.R2), quadOf (a.g, b.g, c.g, d.g),
                 quadOf (a.h, b.h, c.h, d.h), quadOf (a.s1, b.s1, c.s1, d.s1), quadOf (a.s2, b.s2, c.s2, d.s2) };
    }

    // Advances the state; returns the high-pass output.
    Lanes highPass (Lanes x) noexcept
    {
        const auto yHP = h * (x - s1 * gPlusR2 - s2);
        step (yHP);
        return yHP;
    }

    // Advances the state; returns the low-pass output.
    Lanes lowPass (Lanes x) noexcept
    {
        const auto yHP = h * (x - s1 * gPlusR2 - s2);
        const auto yBP = yHP * g + s1;
        const auto yLP = yBP * g + s2;
        step (yHP);
        return yLP;
    }

    void step (Lanes yHP) noexcept
    {
        const auto yBP = yHP * g + s1;
        s1 = yHP * g + yBP;
        const auto yLP = yBP * g + s2;
        s2 = yBP * g + yLP;
    }

    // Lane index's state back into a scalar kernel.
    template <typename Kernel>
    Kernel stateOf (size_t index, Kernel k) const noexcept
    {
        k.s1 = s1.get (index);
        k.s2 = s2.get (index);
        return k;
    }
};

// The user's filter pair on the two channels (lanes 0 and 1; lanes 2 and 3 repeat them): the
// high-pass, then the low-pass, each crossfaded between its input and its output by its enable.
struct FilterPairLanes
{
    TptLanes highPass, lowPass;
    Lanes highPassEnable, lowPassEnable;

    Lanes process (Lanes x) noexcept
    {
        const auto x1 = x + highPassEnable * (highPass.highPass (x) - x);
        return x1 + lowPassEnable * (lowPass.lowPass (x1) - x1);
    }
};
} // namespace truko
