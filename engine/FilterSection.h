#pragma once

#include <juce_dsp/juce_dsp.h>

namespace truko
{
// The user's high-pass and low-pass filters: one pair before the pedal, one after it.
class FilterSection
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec, float hpfHz, float lpfHz);
    void setTargets (float hpfHz, float lpfHz, double sampleRate);
    bool isRamping() const noexcept;

    // Advances the ramps by one chunk and updates the cutoffs of the pair(s) in use.
    void beginChunk (int numSamples, bool placementCrossfading, bool postActive);
    void processPre (juce::dsp::AudioBlock<float> block);
    void processPost (juce::dsp::AudioBlock<float> block);
    void clearPre();
    void clearPost();
};
} // namespace truko
