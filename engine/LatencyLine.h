#pragma once

#include <algorithm>
#include <array>

#include "engine/Chunk.h"

namespace truko
{
// A delay by a whole number of samples for up to two channels, in place, a chunk at a time:
// what lines the dry signal (and a faster wet path) up with an oversampled pedal. Nothing is
// allocated; a delay of 0 leaves the samples untouched.
class LatencyLine
{
public:
    static constexpr int maxDelay = 512;

    // Starts from silence. (The oversampler's latency never reaches maxDelay; see PedalModel.h.)
    void setDelay (int samples) noexcept
    {
        delay = std::clamp (samples, 0, maxDelay);
        reset();
    }

    void reset() noexcept
    {
        for (auto& line : lines)
            std::fill (line.begin(), line.begin() + delay, 0.0f);
    }

    // n ≤ maxChunkSamples.
    void process (int channel, float* data, int n) noexcept
    {
        if (delay == 0)
            return;
        auto& line = lines[(size_t) channel];
        std::copy (data, data + n, line.begin() + delay);
        std::copy (line.begin(), line.begin() + n, data);
        std::copy (line.begin() + n, line.begin() + n + delay, line.begin());
    }

private:
    int delay = 0;
    std::array<std::array<float, maxDelay + maxChunkSamples>, 2> lines {};
};
} // namespace truko
