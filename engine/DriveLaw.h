#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include <juce_core/juce_core.h>

#include "engine/Chunk.h"
#include "engine/Lanes.h"

namespace truko
{
// The drive control law: what the ramped drive (0 … 10) does to each voicing.
struct DriveControls
{
    float l = 0.0f;   // saturated share of the blend, and the drive's first stage
    float h = 1.0f;   // extra gain above drive 4.5
    float o = 1.0f;   // TRUKO saturator gain
    float H = 1.0f;   // TRUKONE slew factor
    float v = 1.0f;   // TRUKONE saturator gain
    float w = 1.0f;   // TRUKONE compensation

    static DriveControls forDrive (float drive) noexcept
    {
        DriveControls c;
        const auto u = juce::jlimit (0.0f, 1.0f, drive / 10.0f) / 0.45f;
        const auto l0 = juce::jlimit (0.0f, 1.0f, u);
        const auto e = std::max (u - 1.0f, 0.0f);
        c.h = 1.0f + 1.1f * e * std::sqrt (e);
        c.l = l0 < 0.5f ? 0.5f * l0 : 0.25f + 1.5f * (l0 - 0.5f);
        c.o = (12.0f * c.l + 1.0f) * c.h;
        c.H = 20.0f * c.l * c.h + 1.0f;
        c.v = (7.0f * c.l + 1.0f) * c.h;
        c.w = 1.0f / (0.4f * c.l * c.h + 1.0f);
        return c;
    }
};

// The drive law's values that the voicings use, one per sample of a chunk.
struct DriveControlBlock
{
    static constexpr int size = maxChunkSamples;
    std::array<float, size> o {}, slewStep {}, v {}, saturatedShare {}, cleanShare {};

    void set (int i, const DriveControls& c) noexcept
    {
        o[(size_t) i] = c.o;
        slewStep[(size_t) i] = 0.5f / c.H;
        v[(size_t) i] = c.v;
        saturatedShare[(size_t) i] = c.l * c.w;
        cleanShare[(size_t) i] = 1.0f - c.l;
    }

    // The same law as DriveControls::forDrive, for n ≤ size drive values (one chunk), four at
    // a time.
    void setAll (const float* drive, int n) noexcept
    {
        int i = 0;
        for (; i + 4 <= n; i += 4)
            setFour (i, lanes::loadUnaligned (drive + i));
        if (i < n)
        {
            // The last few padded to four: the arrays have room (size is a multiple of four),
            // and nothing past n is read.
            alignas (16) float rest[4] = {};
            std::copy (drive + i, drive + n, rest);
            setFour (i, Lanes::fromRawArray (rest));
        }
    }

private:
    // Lane for lane the operations of forDrive (IEEE division and square root are exact, so
    // the values are the same).
    void setFour (int i, Lanes drive) noexcept
    {
        using namespace lanes;
        const auto zero = Lanes::expand (0.0f), one = Lanes::expand (1.0f);
        const auto u = divide (stdMin (stdMax (divide (drive, Lanes::expand (10.0f)), zero), one), Lanes::expand (0.45f));
        const auto l0 = stdMin (stdMax (u, zero), one);
        const auto e = stdMax (u - 1.0f, zero);
        const auto h = Lanes::expand (1.0f) + e * 1.1f * sqrt (e);
        const auto l = select (Lanes::lessThan (l0, Lanes::expand (0.5f)), l0 * 0.5f, Lanes::expand (0.25f) + (l0 - 0.5f) * 1.5f);
        const Lanes values[5] = { (l * 12.0f + 1.0f) * h,
                                  divide (Lanes::expand (0.5f), l * 20.0f * h + 1.0f),
                                  (l * 7.0f + 1.0f) * h,
                                  l * divide (one, l * 0.4f * h + 1.0f),
                                  one - l };
        float* rows[5] = { o.data() + i, slewStep.data() + i, v.data() + i, saturatedShare.data() + i, cleanShare.data() + i };
        for (size_t k = 0; k < 5; ++k)
            storeUnaligned (rows[k], values[k]);
    }
};
} // namespace truko
