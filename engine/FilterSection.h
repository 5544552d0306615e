#pragma once

#include <array>

#include <juce_dsp/juce_dsp.h>

#include "engine/LinearRamp.h"
#include "engine/TptLanes.h"

namespace truko
{
// One 12 dB/octave state-variable (TPT) filter for two channels. The coefficient formula and
// the per-sample update are those of juce::dsp::StateVariableTPTFilter, inlined so the
// per-sample loop stays free of calls; the tests hold the two to the same output.
class TptFilter
{
public:
    enum class Type { lowpass, highpass };

    void prepare (double newSampleRate, Type newType, float newResonance)
    {
        sampleRate = newSampleRate;
        type = newType;
        resonance = newResonance;
        update();
        reset();
    }

    void setCutoffFrequency (float hz)
    {
        cutoff = hz;
        update();
    }

    float getCutoffFrequency() const noexcept { return cutoff; }

    void reset() noexcept
    {
        s1.fill (0.0f);
        s2.fill (0.0f);
    }

    // The coefficients and one channel's state, copied out for a tight loop.
    struct Kernel
    {
        float g, h, R2, s1, s2;
        bool lowpass;

        float process (float x) noexcept
        {
            const auto yHP = h * (x - s1 * (g + R2) - s2);
            const auto yBP = yHP * g + s1;
            s1 = yHP * g + yBP;
            const auto yLP = yBP * g + s2;
            s2 = yBP * g + yLP;
            return lowpass ? yLP : yHP;
        }
    };

    Kernel load (int channel) const noexcept
    {
        return { g, h, R2, s1[(size_t) channel], s2[(size_t) channel], type == Type::lowpass };
    }

    void store (int channel, const Kernel& k) noexcept
    {
        s1[(size_t) channel] = k.s1;
        s2[(size_t) channel] = k.s2;
    }

    float processSample (int channel, float x) noexcept
    {
        auto k = load (channel);
        const auto y = k.process (x);
        store (channel, k);
        return y;
    }

private:
    void update()
    {
        g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate));
        R2 = static_cast<float> (1.0 / resonance);
        h = static_cast<float> (1.0 / (1.0 + R2 * g + g * g));
    }

    double sampleRate = 44100.0;
    Type type = Type::lowpass;
    float resonance = 0.707f, cutoff = 1000.0f;
    float g = 0.0f, h = 0.0f, R2 = 0.0f;
    std::array<float, 2> s1 {}, s2 {};
};

// The user's high-pass and low-pass filters: one pair before the pedal, one after it. Each
// filter's on/off switch is a crossfade between its input and its output.
class FilterSection
{
public:
    static constexpr float resonance = 0.707f;

    void prepare (const juce::dsp::ProcessSpec& spec, float hpfHz, float lpfHz);
    void setTargets (float hpfHz, float lpfHz, double sampleRate);
    bool isRamping() const noexcept;

    // Advances the ramps by one chunk and updates the cutoffs of the pair(s) in use.
    void beginChunk (int numSamples, bool placementCrossfading, bool postActive);
    void processPre (juce::dsp::AudioBlock<float> block) noexcept { processPair (false, block); }
    void processPost (juce::dsp::AudioBlock<float> block) noexcept { processPair (true, block); }
    void clearPre() noexcept { pre.clear(); }

    // With both filters fully off the stage passes the signal unchanged, and only the four
    // filter states (high- and low-pass of each channel) need stepping. The next stage can
    // step them in its own loop, where the two recurrences overlap: take them in lanes
    // {HP left, HP right, LP left, LP right}, step each with highPass(input), and give them back.
    bool passesUnchanged() const noexcept { return hpfEnable == 0.0f && lpfEnable == 0.0f; }
    TptLanes takeStates (bool postPair) const noexcept;
    void returnStates (bool postPair, const TptLanes& states, int numChannels) noexcept;

    // Likewise the whole pair with this chunk's enables, for a stage that filters its own
    // output in its own loop.
    FilterPairLanes takePair (bool postPair) const noexcept;
    void returnPair (bool postPair, const FilterPairLanes& filters, int numChannels) noexcept;
    void clearPost() noexcept { post.clear(); }

    // For tests.
    float getHpfCutoff (bool postPair) const noexcept { return (postPair ? post : pre).highPass.getCutoffFrequency(); }
    float getLpfCutoff (bool postPair) const noexcept { return (postPair ? post : pre).lowPass.getCutoffFrequency(); }
    float getHpfEnable() const noexcept { return hpfEnable; }
    float getLpfEnable() const noexcept { return lpfEnable; }

    // Highest cutoff either filter takes at a sample rate (the high-pass included: above
    // about half the rate the frequency warping no longer gives a usable filter).
    static float cutoffLimit (double sampleRate) noexcept { return (float) (0.49 * sampleRate); }

private:
    struct Pair
    {
        TptFilter highPass, lowPass;
        void clear() noexcept { highPass.reset(); lowPass.reset(); }
    };

    void processPair (bool postPair, juce::dsp::AudioBlock<float> block) noexcept;

    Pair pre, post;
    LinearRamp hpfCutoffRamp, lpfCutoffRamp, hpfEnableRamp, lpfEnableRamp;
    float lastHpfCutoff = 10.0f, lastLpfCutoff = 20000.0f;
    float hpfEnable = 0.0f, lpfEnable = 0.0f;   // values of the current chunk
    double sampleRate = 44100.0;
};
} // namespace truko
