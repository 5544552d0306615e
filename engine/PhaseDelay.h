#pragma once

#include <array>

#include <juce_dsp/juce_dsp.h>

#include "engine/LinearRamp.h"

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
        auto& pos = position[(size_t) channel];
        const auto start = pos;

        if (delayInt == 0 && delayFrac == 0.0f)
        {
            write (line, pos, data, numSamples);   // each sample reads back what was just written
        }
        else if (delayInt + numSamples + 1 < totalSize)
        {
            write (line, pos, data, numSamples);
            readAfterWriting (line, start, data, numSamples);
        }
        else
        {
            pushAndPop (line, pos, data, numSamples);
        }
    }

private:
    // The line is written backwards: sample i of a call goes to position start − i.
    void write (float* line, int& pos, const float* data, int numSamples) const noexcept
    {
        for (int i = 0; i < numSamples;)
        {
            // A stretch without wrapping: positions pos, pos − 1, … down to 0.
            const auto count = std::min (numSamples - i, pos + 1);
            auto* newest = line + pos;
            for (int k = 0; k < count; ++k)
                newest[-k] = data[i + k];
            i += count;
            pos -= count;
            if (pos < 0)
                pos += totalSize;
        }
    }

    // Sample i reads positions start − i + delay and the one after it. The whole call is
    // written first: while the delay plus the call's length stays inside the line, no later
    // write lands where an earlier sample reads, so this is the push-then-pop result.
    void readAfterWriting (const float* line, int start, float* data, int numSamples) const noexcept
    {
        const auto frac = delayFrac;
        auto read = (start + delayInt) % totalSize;
        for (int i = 0; i < numSamples;)
        {
            if (read == totalSize - 1)
            {
                const auto value1 = line[read];
                data[i++] = value1 + frac * (line[0] - value1);
                read = totalSize - 2;
                continue;
            }
            // A stretch without wrapping: positions read, read − 1, … down to 0.
            const auto count = std::min (numSamples - i, read + 1);
            const auto* newest = line + read;
            auto* out = data + i;
            for (int k = 0; k < count; ++k)
            {
                const auto value1 = newest[-k];
                out[k] = value1 + frac * (newest[1 - k] - value1);
            }
            i += count;
            read -= count;
            if (read < 0)
                read += totalSize;
        }
    }

    // The general form: one push and one pop per sample.
    void pushAndPop (float* line, int& pos, float* data, int numSamples) const noexcept
    {
        const auto frac = delayFrac;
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
    }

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
    LinearRamp delayRamp;
    int maxDelaySamples = 0;
};
} // namespace truko
