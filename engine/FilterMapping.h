#pragma once

#include <cmath>

namespace truko
{
// Off values of the two filters (ordinary positions of their parameters).
inline constexpr float hpfOffValue = 0.0f;
inline constexpr float lpfOffValue = 20001.0f;

namespace FilterMapping
{
    // Whether a filter is on: its rounded value at least 10 Hz (high-pass), at most 20000 Hz
    // (low-pass). The one rule the sound, the texts and change tracking all follow.
    inline bool isHpfOn (float hz) noexcept { return std::round (hz) >= 10.0f; }
    inline bool isLpfOn (float hz) noexcept { return std::round (hz) <= 20000.0f; }
}
} // namespace truko
