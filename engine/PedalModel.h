#pragma once

#include <juce_dsp/juce_dsp.h>

namespace truko
{
// The overdrive pedal: two voicings under a drive control, processed in place.
class PedalModel
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();
    void process (juce::dsp::AudioBlock<float> block);

    // Written by the processor at the start of every block.
    float targetDrive = 5.0f;
    int targetVoicing = 0;

private:
    bool prepared = false;
};
} // namespace truko
