#pragma once

#include <juce_dsp/juce_dsp.h>

namespace truko
{
// Zero-latency peak limiter on the wet path, linked or per channel.
class OutputLimiter
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec, int mode, int channelMode);
    void setTargets (int mode, int channelMode, int numChannels, double sampleRate);
    bool isRamping() const noexcept;
    bool isActive() const noexcept;

    void process (juce::dsp::AudioBlock<float> block);
    void skip (int numSamples);   // chunk passed while the stage is inactive
};
} // namespace truko
