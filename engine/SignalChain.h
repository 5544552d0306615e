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
// One wet path, the way the chain runs it: the user's filters before (post false) or after
// the pedal, inside the pedal's own loops where they can run there.
void runWetPath (FilterSection& filters, PedalModel& pedal, juce::dsp::AudioBlock<float> block, bool post);

// The wet path and the dry/wet mix of one plug-in instance. Works in chunks of at most
// 128 samples (32 while a chunk-rate ramp moves); every change is ramped.
class SignalChain
{
public:
    static constexpr int maxChunk = 128;
    static_assert (maxChunk % 4 == 0);
    static constexpr int rampingChunk = 32;
    static constexpr double rampSeconds = (double) 0.03f;

    void prepare (const juce::dsp::ProcessSpec& spec, const ChainParameters& params);

    // Once per block, before process(): ramp targets from the parameters.
    void setTargets (const ChainParameters& params, int numChannels, double sampleRate);

    // Processes the first numChannels (1 or 2) channels of the buffer in place.
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples);

private:
    int chunkSize() const noexcept;
    void setPlacementTarget (bool post);
    void processPaths (juce::dsp::AudioBlock<float> chunk, bool crossfading, bool post, int numSamples);
    void mixWithDry (juce::dsp::AudioBlock<float> chunk, int numSamples, bool mixLaidOut);

    PedalModel pedalPre, pedalPost;
    FilterSection filters;
    OutputLimiter limiter;
    PhaseDelay phaseDelay;

    RampedGain inputGainRamp, levelRamp, outputGainRamp, polarityRamp;
    LinearRamp mixRamp, wetActiveRamp, placementRamp;

    juce::AudioBuffer<float> dryBuffer, prePathBuffer, postPathBuffer;
    std::array<float, maxChunk> placementValues {}, wetShare {}, activeValues {};
    bool postPlacementActive = false;
    int maxBlockSize = 0;
};
} // namespace truko
