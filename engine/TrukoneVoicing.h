#pragma once

#include <array>
#include <vector>

#include "engine/DriveLaw.h"
#include "engine/LatencyLine.h"
#include "engine/Oversampler.h"
#include "engine/PedalFilters.h"
#include "engine/PedalKernel.h"

namespace truko
{
// TRUKONE, the pedal's second voicing: a low shelf, a mid and a presence peak, then the slew
// limiter into the saturator, blended with the signal before the limiter (the clean part) and
// through an air peak. The drive moves the shelf's, the presence's and the air's gains. The
// filters run at the host rate; the limiter and saturator at the host rate too (their plain
// forms) or, oversampled, in their anti-aliased forms between their own resampling filters,
// the clean part delayed to match and the output then latency() host samples late. The path is
// chosen once, by setOversampling().
class TrukoneVoicing
{
public:
    TrukoneVoicing();

    // Designs the filters for the host rate and the drive; the state starts from silence.
    void prepare (double hostRate, float drive);
    // The drive-dependent filters for a new drive (in place: callable on the audio thread).
    void setDrive (float drive) noexcept;
    // The limiter's rate: factor times the host rate (1 for the plain form). Allocates nothing;
    // the state starts from silence.
    void setOversampling (int factor, ResamplingQuality quality) noexcept;
    void reset() noexcept;

    int factor() const noexcept { return resampler.factor(); }
    int latency() const noexcept { return resampler.latency(); }

    template <bool varying, VoicingHook hook>
    void run (const VoicingChunk& in, const DriveControlBlock& controls, float* out) noexcept;

private:
    void runKernelOversampled (float* clean, float* out, int numChannels, int n, bool varying,
                               const DriveControlBlock& controls) noexcept;

    double hostRate = 44100.0;
    FilterPair lowShelf, midPeak, presencePeak;
    NarrowFilterPair airPeak;
    FilterAngle angle5000, angle90;
    float trim = 1.0f;

    SlewLimiterLanes slewLimiter;
    SlewLimiterLanes::Settling slewSettling {};

    Oversampler resampler;
    TrukoneSlewAntialiased kernel;
    // The clean part waits for the saturated part to come back from the higher rate.
    LatencyLine cleanDelay;

    alignas (16) std::array<float, maxChunkSamples> channelSamples {};
    std::array<float, maxChunkSamples> slewSteps {};
    alignas (16) std::array<float, 2 * maxChunkSamples> cleanFrames {};
    std::vector<float> highRate = std::vector<float> ((size_t) (maxChunkSamples * Oversampler::maxFactor), 0.0f);
};
} // namespace truko
