#pragma once

#include <array>

#include <juce_dsp/juce_dsp.h>

namespace truko
{
// A two-channel delay line with linear interpolation, computing exactly what
// juce::dsp::DelayLine<float, Linear> computes for a push followed by a pop, inline.
class LinearDelayLine
{
public:
    explicit LinearDelayLine (int maximumDelay) : totalSize (std::max (4, maximumDelay + 1)) {}

    void prepare (int numChannels)
    {
        buffer.setSize (numChannels, totalSize, false, false, true);
        reset();
    }

    void reset() noexcept
    {
        buffer.clear();
        position.fill (0);
    }

    void setDelay (float newDelay) noexcept
    {
        delay = juce::jlimit (0.0f, (float) (totalSize - 1), newDelay);
        delayInt = (int) std::floor (delay);
        delayFrac = delay - (float) delayInt;
    }

    // Pushes each sample and replaces it by the delayed one.
    void process (int channel, float* data, int numSamples) noexcept
    {
        auto* line = buffer.getWritePointer (channel);
        auto pos = position[(size_t) channel];
        const auto frac = delayFrac;

        if (delayInt == 0 && frac == 0.0f)
        {
            // No delay: each sample reads back what was just written, so only the writes remain.
            for (int i = 0; i < numSamples; ++i)
            {
                line[pos] = data[i];
                pos = pos == 0 ? totalSize - 1 : pos - 1;
            }
            position[(size_t) channel] = pos;
            return;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            line[pos] = data[i];
            auto index1 = pos + delayInt;
            auto index2 = index1 + 1;
            if (index2 >= totalSize)
            {
                index1 %= totalSize;
                index2 %= totalSize;
            }
            const auto value1 = line[index1];
            data[i] = value1 + frac * (line[index2] - value1);
            pos = pos == 0 ? totalSize - 1 : pos - 1;
        }

        position[(size_t) channel] = pos;
    }

private:
    juce::AudioBuffer<float> buffer;
    std::array<int, 2> position {};
    int totalSize;
    float delay = 0.0f, delayFrac = 0.0f;
    int delayInt = 0;
};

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
    LinearDelayLine delayLine { capacity };
    juce::SmoothedValue<float> delayRamp;
    int maxDelaySamples = 0;
};
} // namespace truko
