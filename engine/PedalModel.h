#pragma once

#include <array>

#include <juce_dsp/juce_dsp.h>

#include "engine/ChainParameters.h"
#include "engine/DriveLaw.h"
#include "engine/LatencyLine.h"
#include "engine/LinearRamp.h"
#include "engine/Oversampler.h"
#include "engine/TrukoVoicing.h"
#include "engine/TrukoneVoicing.h"

namespace truko
{
// The delay lines that wait for the oversampled pedal (its clean part here, the dry path in the
// chain) hold any latency a resampler can have.
static_assert (LatencyLine::maxDelay >= Oversampler::maxLatency);

// The overdrive pedal: two voicings (TrukoVoicing, TrukoneVoicing) under a drive control,
// processed in place. It glides the drive, lays out the drive's per-sample controls for the
// voicings, and crossfades the two voicings over 30 ms when the voicing switches.
//
// Oversampled, each voicing's linear filters still run at the host rate, and only its nonlinear
// kernel (TRUKO's shaper, TRUKONE's slew limiter and saturator) runs at the higher rate, in its
// anti-aliased form, between its own linear-phase resampling filters. The pedal's output is
// then late by latency() host samples.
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
    int oversamplingFactor() const noexcept { return trukoVoicing.factor(); }
    // Host samples the pedal's output is late by (0 without oversampling): both voicings'.
    int latency() const noexcept { return trukoVoicing.latency(); }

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
    static constexpr int blockLength = maxChunkSamples;
    static_assert (DriveControlBlock::size >= blockLength);

    void updateDriveFilters (float drive);
    void handleVoicingChange();
    void clearVoicing (Voicing voicing);

    template <bool varying>
    void runVoicing (Voicing voicing, const VoicingChunk& in, float* out) noexcept;
    void runVoicing (Voicing voicing, const VoicingChunk& in, float* out, bool varying) noexcept;
    void processChunk (float* const* channels, int numChannels, int numSamples, TptLanes* alongside,
                       FilterPairLanes* outputFilters);
    void processBlock (juce::dsp::AudioBlock<float> block, TptLanes* alongside, FilterPairLanes* outputFilters);
    void filterFrames (FilterPairLanes& filters, int numSamples) noexcept;

    float sampleRate = 44100.0f;
    int numChannelsPrepared = 2;
    bool prepared = false;

    LinearRamp driveRamp, fadeRamp;
    Voicing currentVoicing = truko, fromVoicing = truko, toVoicing = truko;
    bool crossfading = false;
    float lastCoefficientDrive = -1000.0f;
    int coefficientUpdates = 0;

    ResamplingQuality resamplingQuality = ResamplingQuality::live;
    TrukoVoicing trukoVoicing;
    TrukoneVoicing trukoneVoicing;

    // Per-sample values of one chunk.
    DriveControlBlock controls;
    std::array<float, blockLength> driveValues {};
    std::array<float, blockLength> fadeValues {};
    alignas (16) std::array<float, 2 * blockLength> frames {}, toFrames {};
};
} // namespace truko
