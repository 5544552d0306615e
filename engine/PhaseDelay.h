#pragma once

#include <juce_dsp/juce_dsp.h>

namespace truko
{
// Short delay of the wet path (up to 6 ms) for lining up its phase with the dry path. It is
// not latency: the dry path is never delayed and nothing is reported to the host.
class PhaseDelay
{
public:
    static constexpr int capacity = 8192;

    static int maxDelayFor (double sampleRate) noexcept
    {
        return juce::jlimit (0, capacity, (int) std::ceil ((float) sampleRate * 0.006f));
    }

    void prepare (const juce::dsp::ProcessSpec& spec, float delayMs);
    void setTarget (float delayMs, double sampleRate);
    bool isRamping() const noexcept { return delayRamp.isSmoothing(); }
    void process (juce::dsp::AudioBlock<float> block) noexcept;

    int getMaxDelaySamples() const noexcept { return maxDelaySamples; }
    float getCurrentDelay() const noexcept { return delayRamp.getCurrentValue(); }

private:
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> delayLine { capacity };
    juce::SmoothedValue<float> delayRamp;
    int maxDelaySamples = 0;
};
} // namespace truko
