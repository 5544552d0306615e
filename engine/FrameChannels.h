#pragma once

namespace truko
{
// One channel of interleaved frames {left, right} into a plain run of samples, and back.
inline void takeChannel (const float* frames, int channel, float* samples, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        samples[i] = frames[2 * i + channel];
}

inline void putChannel (const float* samples, float* frames, int channel, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        frames[2 * i + channel] = samples[i];
}
} // namespace truko
