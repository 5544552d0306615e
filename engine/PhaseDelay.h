#pragma once

#include <juce_dsp/juce_dsp.h>

namespace truko
{
// Short delay of the wet path (up to 6 ms) for lining up its phase with the dry path.
class PhaseDelay
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec, float delayMs);
    void setTarget (float delayMs, double sampleRate);
    bool isRamping() const noexcept;
    void process (juce::dsp::AudioBlock<float> block);
};
} // namespace truko
