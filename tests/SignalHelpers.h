#pragma once

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

// Test signals and checks for the DSP alone (no processor, no state, no display).
namespace trukotest
{
inline juce::AudioBuffer<float> makeSine (int numChannels, int numSamples, double sampleRate,
                                          double frequency, float amplitude, int startSample = 0)
{
    juce::AudioBuffer<float> b (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            b.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency
                                                               * (startSample + i) / sampleRate));
    return b;
}

inline juce::AudioBuffer<float> makeConstant (int numChannels, int numSamples, float value)
{
    juce::AudioBuffer<float> b (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, numSamples);
    return b;
}

inline bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}
} // namespace trukotest
