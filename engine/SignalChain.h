#pragma once

#include <array>

#include "engine/ChainParameters.h"
#include "engine/FilterSection.h"
#include "engine/LinearRamp.h"
#include "engine/OutputLimiter.h"
#include "engine/PedalModel.h"
#include "engine/PhaseDelay.h"
#include "engine/RampedGain.h"

namespace truko
{
// The wet path and the dry/wet mix of one plug-in instance. Works in chunks of at most
// 128 samples (32 while a chunk-rate ramp moves); every change is ramped.
class SignalChain
{
public:
    static constexpr int maxChunk = 128;
    static constexpr int rampingChunk = 32;
    static constexpr double rampSeconds = (double) 0.03f;

    void prepare (const juce::dsp::ProcessSpec& spec, const ChainParameters& params);

    // Once per block, before process(): ramp targets from the parameters.
    void setTargets (const ChainParameters& params, int numChannels, double sampleRate);

    // Processes the first numChannels (1 or 2) channels of the buffer in place.
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples);

    // Read-only views for tests and the benchmark.
    const RampedGain& inputGainRampForTest() const noexcept { return inputGainRamp; }
    const LinearRamp& mixRampForTest() const noexcept { return mixRamp; }
    const LinearRamp& placementRampForTest() const noexcept { return placementRamp; }
    int currentChunkSize() const noexcept { return chunkSize(); }

private:
    int chunkSize() const noexcept;
    void setPlacementTarget (bool post);
    void processPaths (juce::dsp::AudioBlock<float> chunk, bool crossfading, bool post, int numSamples);
    void mixWithDry (juce::dsp::AudioBlock<float> chunk, int numSamples);

    PedalModel pedalPre, pedalPost;
    FilterSection filters;
    OutputLimiter limiter;
    PhaseDelay phaseDelay;

    RampedGain inputGainRamp, levelRamp, outputGainRamp, polarityRamp;
    LinearRamp mixRamp, wetActiveRamp, placementRamp;

    juce::AudioBuffer<float> dryBuffer, prePathBuffer, postPathBuffer;
    std::array<float, maxChunk> placementValues {}, wetShare {}, activeValues {};
    bool postPlacementActive = false;
    bool mixRamping = false;   // the chunk's mix values are laid out
    int maxBlockSize = 0;
};
} // namespace truko
