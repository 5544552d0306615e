#pragma once

#include <array>
#include <vector>

#include "engine/DriveLaw.h"
#include "engine/Oversampler.h"
#include "engine/PedalFilters.h"
#include "engine/PedalKernel.h"

namespace truko
{
// TRUKO, the pedal's first voicing: a rumble cut and a low bump, then the shaper. The filters
// run at the host rate; the shaper at the host rate too (its plain form) or, oversampled, in
// its anti-aliased form between its own resampling filters, its output then latency() host
// samples late. The path is chosen once, by setOversampling().
class TrukoVoicing
{
public:
    TrukoVoicing();

    // Designs the filters for the host rate; the state starts from silence.
    void prepare (double hostRate);
    // The shaper's rate: factor times the host rate (1 for the plain form). Allocates nothing;
    // the state starts from silence.
    void setOversampling (int factor, ResamplingQuality quality) noexcept;
    void reset() noexcept;

    int factor() const noexcept { return resampler.factor(); }
    int latency() const noexcept { return resampler.latency(); }

    // One chunk, with the drive's per-sample controls (one value held for the chunk unless
    // varying).
    template <bool varying, VoicingHook hook>
    void run (const VoicingChunk& in, const DriveControlBlock& controls, float* out) noexcept;

private:
    void runShaperOversampled (float* frames, int numChannels, int n, bool varying, const DriveControlBlock& controls) noexcept;

    double hostRate = 44100.0;
    FilterPair rumbleCut, lowBump;
    float trim = 1.0f;
    Oversampler resampler;
    TrukoShaperAntialiased shaper;

    // One channel of a chunk, and at the higher rate (on the heap, made once).
    alignas (16) std::array<float, maxChunkSamples> channelSamples {};
    std::vector<float> highRate = std::vector<float> ((size_t) (maxChunkSamples * Oversampler::maxFactor), 0.0f);
};
} // namespace truko
