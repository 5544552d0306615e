#pragma once

#include <array>
#include <limits>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "engine/LinearRamp.h"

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

    void setTarget (float target)
    {
        ramp.setTargetValue (target);
        targetSource = std::numeric_limits<float>::quiet_NaN();
    }

    // The target as convert (source); the conversion runs only when the source value changes.
    template <typename Convert>
    void setTargetFrom (float source, Convert&& convert)
    {
        if (source == targetSource)
            return;
        ramp.setTargetValue (convert (source));
        targetSource = source;
    }
    float getCurrent() const noexcept { return ramp.getCurrentValue(); }
    bool isRamping() const noexcept { return ramp.isSmoothing(); }

    void applyTo (juce::dsp::AudioBlock<float> block)
    {
        const auto numSamples = (int) block.getNumSamples();
        for (int start = 0; start < numSamples; start += maxRun)
        {
            const auto n = std::min (maxRun, numSamples - start);
            RampGroup group;
            layOut (group);
            group.fill (n);
            applyLaidOut (block.getSubBlock ((size_t) start, (size_t) n));
        }
    }

    // The same in two steps, for a chunk of at most 128 samples: layOut() puts the ramp's
    // values for the chunk into a group laid out together with other ramps, and
    // applyLaidOut() applies them once the group is filled.
    void layOut (RampGroup& group) noexcept
    {
        laidOut = ramp.isSmoothing();
        if (laidOut)
            group.add (ramp, gains.data());
    }

    void applyLaidOut (juce::dsp::AudioBlock<float> block) noexcept
    {
        laidOut ? applyGains (block) : applyConstant (block);
    }

private:
    static constexpr int maxRun = 128;

    void applyConstant (juce::dsp::AudioBlock<float> block) noexcept
    {
        const auto gain = ramp.getTargetValue();
        if (gain != 1.0f)
            for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
                juce::FloatVectorOperations::multiply (block.getChannelPointer (ch), gain, (int) block.getNumSamples());
    }

    void applyGains (juce::dsp::AudioBlock<float> block) noexcept
    {
        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
            juce::FloatVectorOperations::multiply (block.getChannelPointer (ch), gains.data(), (int) block.getNumSamples());
    }

    bool laidOut = false;

    LinearRamp ramp;
    std::array<float, maxRun> gains {};
    double sampleRate = 0.0;
    double rampSeconds = 0.0;
    float targetSource = std::numeric_limits<float>::quiet_NaN();
};
} // namespace truko
