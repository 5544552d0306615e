#pragma once

#include <juce_dsp/juce_dsp.h>

#include "engine/ChainParameters.h"
#include "engine/LinearRamp.h"

namespace truko
{
// Zero-latency peak limiter on the wet path: instant attack, one-pole release, linked or per
// channel. Switching it on or off, its release and its channel mode are all crossfaded.
class OutputLimiter
{
public:
    using Mode = LimiterMode;
    static constexpr Mode off = Mode::off, safe = Mode::safe, aggro = Mode::aggro;

    static float ceiling() noexcept { return std::pow (10.0f, -0.0005f); }    // −0.01 dBFS
    static float clipLevel() noexcept { return std::pow (10.0f, -0.00015f); } // −0.003 dBFS
    static float releaseCoefficient (Mode mode, double sampleRate) noexcept
    {
        const auto seconds = mode == aggro ? 0.01f : 0.15f;
        return std::exp (-1.0f / (seconds * std::max (1.0f, (float) sampleRate)));
    }

    void prepare (const juce::dsp::ProcessSpec& spec, Mode mode, ChannelMode channelMode);
    void setTargets (Mode mode, ChannelMode channelMode, int numChannels, double sampleRate);
    bool isRamping() const noexcept;
    bool isActive() const noexcept;

    void process (juce::dsp::AudioBlock<float> block) noexcept;
    void skip (int numSamples) noexcept;   // chunk passed while the stage is inactive

    // For tests.
    float getLinkedGain() const noexcept { return gainLinked; }
    float getLeftGain() const noexcept { return gainLeft; }
    float getRightGain() const noexcept { return gainRight; }

private:
    void processStereo (float* left, float* right, int numSamples) noexcept;
    template <bool dual>
    void processStereoSettled (float* left, float* right, int numSamples) noexcept;   // on one channel mode
    void processMono (float* data, int numSamples) noexcept;

    Mode limiterMode = off;
    float limiterReleaseCoeff = 0.0f;   // for limiterMode at coefficientRate (none yet)
    double coefficientRate = -1.0;
    bool dualMonoActive = false;
    float gainLinked = 1.0f, gainLeft = 1.0f, gainRight = 1.0f;
    LinearRamp enableRamp, releaseRamp, dualMonoRamp;
    float C = ceiling(), K = clipLevel();
};
} // namespace truko
