#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace truko
{
// Ramp lengths are floor(rate × seconds) in double precision.
inline int rampSteps (double sampleRate, double seconds) { return (int) std::floor (sampleRate * seconds); }

// A linear gain ramp shared by all channels of a block: one step per sample.
class RampedGain
{
public:
    void reset (double newSampleRate)
    {
        sampleRate = newSampleRate;
        if (sampleRate > 0.0)
            ramp.reset (rampSteps (sampleRate, rampSeconds));
    }

    void setRampSeconds (double seconds)
    {
        if (seconds == rampSeconds)
            return;
        rampSeconds = seconds;
        if (sampleRate > 0.0)
            ramp.reset (rampSteps (sampleRate, rampSeconds));
    }

    void setTarget (float target) { ramp.setTargetValue (target); }
    float getCurrent() const noexcept { return ramp.getCurrentValue(); }
    float getTarget() const noexcept { return ramp.getTargetValue(); }
    bool isRamping() const noexcept { return ramp.isSmoothing(); }

    void applyTo (juce::dsp::AudioBlock<float> block)
    {
        const auto numChannels = (int) block.getNumChannels();
        const auto numSamples = (int) block.getNumSamples();

        if (! ramp.isSmoothing())
        {
            const auto gain = ramp.getTargetValue();
            if (gain != 1.0f)
                for (int ch = 0; ch < numChannels; ++ch)
                    juce::FloatVectorOperations::multiply (block.getChannelPointer ((size_t) ch), gain, numSamples);
            return;
        }

        float* left = block.getChannelPointer (0);
        float* right = numChannels > 1 ? block.getChannelPointer (1) : nullptr;
        for (int i = 0; i < numSamples; ++i)
        {
            const auto gain = ramp.getNextValue();
            left[i] *= gain;
            if (right != nullptr)
                right[i] *= gain;
        }
    }

private:
    juce::SmoothedValue<float> ramp;
    double sampleRate = 0.0;
    double rampSeconds = 0.0;
};
} // namespace truko
