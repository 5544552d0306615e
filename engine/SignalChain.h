#pragma once

#include <array>

#include "engine/ChainParameters.h"
#include "engine/AutoLevel.h"
#include "engine/Chunk.h"
#include "engine/FilterSection.h"
#include "engine/LatencyLine.h"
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

// How the pedal runs: its kernel's rate (factor times the host rate, 1 for none), the resampling
// filters' quality, and the latency the whole plug-in reports (at least the pedal's: a live
// setting pads up to an offline one's, so that both report the same).
struct OversamplingSetup
{
    int factor = 1;
    ResamplingQuality quality = ResamplingQuality::live;
    int latency = 0;

    bool operator== (const OversamplingSetup& o) const noexcept
    {
        return factor == o.factor && quality == o.quality && latency == o.latency;
    }
    bool operator!= (const OversamplingSetup& o) const noexcept { return ! operator== (o); }
};

// The wet path and the dry/wet mix of one plug-in instance. Works in chunks of at most
// 128 samples (32 while a chunk-rate ramp moves); every change is ramped.
//
// With a latency, the dry signal (and with it the bypass) is delayed by it, and the wet path
// by what the pedal does not take itself, so that the two stay lined up at every mix. A new
// oversampling setup is taken in a short dip to silence, never as a jump.
class SignalChain
{
public:
    static constexpr int maxChunk = maxChunkSamples;
    static constexpr int rampingChunk = 32;
    static constexpr double rampSeconds = (double) 0.03f;

    void prepare (const juce::dsp::ProcessSpec& spec, const ChainParameters& params,
                  const OversamplingSetup& setup = {});

    // Once per block, before process(): the oversampling wanted from now on.
    void setOversampling (const OversamplingSetup& setup) noexcept;
    // The setup the audio runs with now (a new one waits for the dip).
    const OversamplingSetup& currentOversampling() const noexcept { return oversampling; }

    // Once per block, before process(): ramp targets from the parameters.
    void setTargets (const ChainParameters& params, int numChannels, double sampleRate);

    // Processes the first numChannels (1 or 2) channels of the buffer in place.
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples);

    // The host's own bypass: the input through the dry path alone, as late as the processed
    // audio (the same delay line, so nothing stale comes out when the host switches).
    void processBypassed (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    // The gain Auto Level applies now (dB; 0 while it is off).
    float autoLevelGainDb() const noexcept { return autoLevel.isActive() ? autoLevel.currentGainDb() : 0.0f; }

private:
    int chunkSize() const noexcept;
    void setPlacementTarget (bool post);
    void processPaths (juce::dsp::AudioBlock<float> chunk, bool crossfading, bool post, int numSamples);
    void mixWithDry (juce::dsp::AudioBlock<float> chunk, int numSamples, bool mixLaidOut);
    void applyOversampling (const OversamplingSetup& setup) noexcept;
    void dipForSwitch (juce::dsp::AudioBlock<float> chunk, int numSamples) noexcept;
    void applyWetDip (juce::dsp::AudioBlock<float> chunk, int numSamples) noexcept;
    bool pedalStageIsMoving() const noexcept;

    PedalModel pedalPre, pedalPost;
    FilterSection filters;
    OutputLimiter limiter;
    PhaseDelay phaseDelay;
    // Between the pedal stage (filters and pedal) and Level; it compares the stage's output with
    // its input, kept aside here.
    AutoLevel autoLevel;
    juce::AudioBuffer<float> stageInput;

    RampedGain inputGainRamp, levelRamp, outputGainRamp, polarityRamp;
    LinearRamp mixRamp, wetActiveRamp, placementRamp;

    OversamplingSetup oversampling, pendingOversampling;
    LatencyLine dryDelay, wetPadding;
    // The dip: to 0 and back to 1 around a new setup. With the latency unchanged only the wet
    // signal dips (the dry path goes on as it is); a new latency dips the whole output.
    LinearRamp switchGain;
    bool dipWhole = false;
    std::array<float, maxChunk> switchValues {};

    juce::AudioBuffer<float> dryBuffer, prePathBuffer, postPathBuffer;
    std::array<float, maxChunk> placementValues {}, wetShare {}, activeValues {};
    bool postPlacementActive = false;
    int maxBlockSize = 0;
};
} // namespace truko
