#pragma once

#include <array>

#include <juce_dsp/juce_dsp.h>

#include "engine/ChainParameters.h"
#include "engine/DriveLaw.h"
#include "engine/FastMath.h"
#include "engine/LatencyLine.h"
#include "engine/Lanes.h"
#include "engine/LinearRamp.h"
#include "engine/Oversampler.h"
#include "engine/PedalKernel.h"
#include "engine/TptLanes.h"

namespace truko
{
// The delay lines that wait for the oversampled pedal (its clean part here, the dry path in the
// chain) hold any latency a resampler can have.
static_assert (LatencyLine::maxDelay >= Oversampler::maxLatency);

// One second-order section in transposed direct form II, as juce::dsp::IIR::Filter computes
// it, for the two channels side by side, coefficients shared. The sections whose poles lie close
// to z = 1 (the low cuts and the low shelf) run in double precision (WideLanes), so that the same
// signal gives the same output whatever came before it; the others (their poles well inside, so
// their rounding dies away) in single precision (Lanes).
template <typename LaneType>
struct BiquadLanesOf
{
    LaneType b0, b1, b2, a1, a2;
    LaneType s1, s2;

    LaneType process (LaneType x) noexcept
    {
        const auto out = b0 * x + s1;
        s1 = b1 * x - a1 * out + s2;
        s2 = b2 * x - a2 * out;
        return out;
    }
};
using BiquadLanes = BiquadLanesOf<WideLanes>;
using NarrowBiquadLanes = BiquadLanesOf<Lanes>;

// Sine and cosine of a filter's centre angle: the drive moves only the gains of the pedal's
// drive-dependent filters, so their angles are computed once per sample rate.
struct FilterAngle
{
    float sine = 0.0f, cosine = 1.0f;
};

// The overdrive pedal: two voicings under a drive control, processed in place, sample by
// sample at the host rate. A voicing switch crossfades the two voicings over 30 ms.
//
// Oversampled, the linear filters still run at the host rate, and only the nonlinear kernel
// (TRUKO's shaper, TRUKONE's slew limiter and saturator) runs at the higher rate, in its
// anti-aliased form, between linear-phase resampling filters. The pedal's output is then late
// by latency() host samples.
class PedalModel
{
public:
    static constexpr int maxChannels = 2;
    using Voicing = ::truko::Voicing;
    static constexpr Voicing truko = Voicing::truko, trukone = Voicing::trukone;

    PedalModel();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();
    void process (juce::dsp::AudioBlock<float> block);

    // The kernel's rate: factor times the host rate (1, 2, 4, 8 or 16), with resampling filters
    // of the given quality. Allocates nothing (callable on the audio thread); the kernels and
    // filters start from silence.
    void setOversampling (int factor, ResamplingQuality quality) noexcept;
    int oversamplingFactor() const noexcept { return trukoResampler.factor(); }
    // Host samples the pedal's output is late by (0 without oversampling).
    int latency() const noexcept { return trukoResampler.latency(); }

    // Whether this stage runs every channel of the block itself, so that another stage's
    // filters can ride along in its loops (the two forms below).
    bool runsFiltersInItsLoops (const juce::dsp::AudioBlock<float>& block) const noexcept;

    // The same as process(), while also stepping another stage's filters on this stage's
    // input, in the same loop (see FilterSection::takeStates). The output is exactly that of
    // process().
    void process (juce::dsp::AudioBlock<float> block, TptLanes& alongside);

    // The same, then the next stage's filter pair on this stage's output, in this stage's own
    // last loop where it has one. The output is exactly that of process() followed by the filters.
    void process (juce::dsp::AudioBlock<float> block, FilterPairLanes& outputFilters);

    // Written by the processor at the start of every block.
    float targetDrive = 5.0f;
    Voicing targetVoicing = truko;

    // Whether its sound is still on its way to the settings (the drive gliding, the voicings
    // crossfading).
    bool isSettling() const noexcept { return crossfading || driveRamp.isSmoothing(); }

    // For tests.
    Voicing getCurrentVoicing() const noexcept { return currentVoicing; }
    bool isCrossfading() const noexcept { return crossfading; }
    float getLastCoefficientDrive() const noexcept { return lastCoefficientDrive; }
    int getCoefficientUpdateCount() const noexcept { return coefficientUpdates; }

private:
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    static constexpr int blockLength = maxChunkSamples;
    static_assert (DriveControlBlock::size >= blockLength);

    // A coefficient set shared by both channels, with one state pair per channel, in double
    // (Sample = double) or single precision.
    template <typename Sample>
    struct FilterPairOf
    {
        using LaneType = std::conditional_t<std::is_same_v<Sample, double>, WideLanes, Lanes>;
        Coefficients::Ptr coefficients;
        std::array<std::array<Sample, 2>, maxChannels> state {};

        void clear() noexcept { state = {}; }
        BiquadLanesOf<LaneType> load() const noexcept;
        void store (const BiquadLanesOf<LaneType>& b, int numChannels) noexcept;
    };
    using FilterPair = FilterPairOf<double>;
    using NarrowFilterPair = FilterPairOf<float>;

    void makeCoefficients (float drive);
    void updateDriveFilters (float drive);
    void handleVoicingChange();
    void clearVoicing (Voicing voicing);

    // Each voicing reads the channels and writes interleaved frames {left, right}.
    struct ChunkInput
    {
        const float* left;
        const float* right;   // the left channel again for a mono block
        int numChannels, numSamples;
        TptLanes* alongside;               // filters stepped on the input in the same loop, or none
        FilterPairLanes* outputFilters;    // filters run on the output in the last loop, or none
    };
    enum class Hook { none, stepOnInput, filterOutput };
    template <bool varying, Hook hook>
    void runTruko (const ChunkInput& in, float* out) noexcept;
    template <bool varying, Hook hook>
    void runTrukone (const ChunkInput& in, float* out) noexcept;
    template <bool varying>
    void runVoicing (Voicing voicing, const ChunkInput& in, float* out) noexcept;
    void runVoicing (Voicing voicing, const ChunkInput& in, float* out, bool varying) noexcept;
    void processChunk (float* const* channels, int numChannels, int numSamples, TptLanes* alongside,
                       FilterPairLanes* outputFilters);
    void processBlock (juce::dsp::AudioBlock<float> block, TptLanes* alongside, FilterPairLanes* outputFilters);
    void filterFrames (FilterPairLanes& filters, int numSamples) noexcept;

    // The oversampled kernels, at the host rate on either side and latency() samples late:
    // TRUKO's takes the filtered signal and gives the shaper's output back in place; TRUKONE's
    // takes the signal before the slew limiter (clean), writes the saturator's output to out,
    // and delays clean to match.
    void runTrukoKernelOversampled (float* samples, int numChannels, int n, bool varying) noexcept;
    void runTrukoneKernelOversampled (float* clean, float* out, int numChannels, int n, bool varying) noexcept;

    float sampleRate = 44100.0f;
    double hostRate = 44100.0;   // the same, for the resampling filters' design
    int numChannelsPrepared = 2;
    bool prepared = false;

    LinearRamp driveRamp, fadeRamp;
    Voicing currentVoicing = truko, fromVoicing = truko, toVoicing = truko;
    bool crossfading = false;
    SlewLimiterLanes slewLimiter;
    SlewLimiterLanes::Settling slewSettling {};

    FilterPair rumbleCut, lowBump, lowShelf, midPeak, presencePeak;
    NarrowFilterPair airPeak;

    FilterAngle angle5000, angle90;
    float trukoneTrim = 1.0f, trukoTrim = 1.0f;
    float lastCoefficientDrive = -1000.0f;
    int coefficientUpdates = 0;

    ResamplingQuality resamplingQuality = ResamplingQuality::live;
    Oversampler trukoResampler, trukoneResampler;
    TrukoShaperAntialiased trukoKernel;
    TrukoneSlewAntialiased trukoneKernel;

    // TRUKONE's clean part waits for the saturated part to come back from the higher rate.
    LatencyLine cleanDelay;

    // One channel of a chunk at the higher rate (on the heap, made once), and the per-sample
    // kernel values.
    std::vector<float> highRate = std::vector<float> ((size_t) (maxChunkSamples * Oversampler::maxFactor), 0.0f);
    alignas (16) std::array<float, maxChunkSamples> channelSamples {};
    std::array<float, maxChunkSamples> slewSteps {};

    // Per-sample values of one chunk.
    DriveControlBlock controls;
    std::array<float, blockLength> driveValues {};
    std::array<float, blockLength> fadeValues {};
    alignas (16) std::array<float, 2 * blockLength> frames {}, toFrames {}, cleanFrames {};
};
} // namespace truko
