#pragma once

#include <array>

#include <juce_dsp/juce_dsp.h>

namespace truko
{
// The drive control law: what the ramped drive (0 … 10) does to each voicing.
struct DriveControls
{
    float l = 0.0f;   // saturated share of the blend, and the drive's first stage
    float h = 1.0f;   // extra gain above drive 4.5
    float o = 1.0f;   // TRUKO saturator gain
    float H = 1.0f;   // TRUKONE slew factor
    float v = 1.0f;   // TRUKONE saturator gain
    float w = 1.0f;   // TRUKONE compensation

    static DriveControls forDrive (float drive) noexcept
    {
        DriveControls c;
        const auto u = juce::jlimit (0.0f, 1.0f, drive / 10.0f) / 0.45f;
        const auto l0 = juce::jlimit (0.0f, 1.0f, u);
        const auto e = std::max (u - 1.0f, 0.0f);
        c.h = 1.0f + 1.1f * e * std::sqrt (e);
        c.l = l0 < 0.5f ? 0.5f * l0 : 0.25f + 1.5f * (l0 - 0.5f);
        c.o = (12.0f * c.l + 1.0f) * c.h;
        c.H = 20.0f * c.l * c.h + 1.0f;
        c.v = (7.0f * c.l + 1.0f) * c.h;
        c.w = 1.0f / (0.4f * c.l * c.h + 1.0f);
        return c;
    }
};

// TRUKO saturator: memoryless polynomial into tanh.
inline float trukoShape (float a) noexcept
{
    const auto a2 = a * a;
    const auto a3 = a2 * a;
    const auto a5 = a3 * a2;
    return std::tanh (a + 0.2f * a2 - 0.6f * a3 + 0.4f * a5);
}

// TRUKONE slew limiter: the state moves towards m by at most r per sample.
inline float slewLimit (float state, float m, float r) noexcept
{
    return m < state - r ? state - r : std::min (state + r, m);
}

// TRUKONE saturator: softer on the negative side.
inline float trukoneShape (float v, float s) noexcept
{
    return s > 0.0f ? std::tanh (v * s) : std::tanh (0.7f * v * s);
}

// The overdrive pedal: two voicings under a drive control, processed in place, sample by
// sample at the host rate. A voicing switch crossfades the two voicings over 30 ms.
class PedalModel
{
public:
    static constexpr int maxChannels = 2;
    enum Voicing { truko = 0, trukone = 1 };

    PedalModel();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();
    void process (juce::dsp::AudioBlock<float> block);

    // Written by the processor at the start of every block.
    float targetDrive = 5.0f;
    int targetVoicing = truko;

    // For tests.
    int getCurrentVoicing() const noexcept { return currentVoicing; }
    bool isCrossfading() const noexcept { return crossfading; }
    float getLastCoefficientDrive() const noexcept { return lastCoefficientDrive; }
    int getCoefficientUpdateCount() const noexcept { return coefficientUpdates; }

private:
    using Filter = juce::dsp::IIR::Filter<float>;
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    struct FilterPair
    {
        Coefficients::Ptr coefficients;
        std::array<Filter, maxChannels> filters;

        void attach();
        void clear();
        float process (int channel, float x) noexcept { return filters[(size_t) channel].processSample (x); }
    };

    void makeCoefficients (float drive);
    void updateDriveFilters (float drive);
    void handleVoicingChange();
    void clearVoicing (int voicing);

    float processTruko (int channel, float x, const DriveControls& c) noexcept;
    float processTrukone (int channel, float x, const DriveControls& c) noexcept;
    float processVoicing (int voicing, int channel, float x, const DriveControls& c) noexcept
    {
        return voicing == trukone ? processTrukone (channel, x, c) : processTruko (channel, x, c);
    }

    template <bool ramping, bool fading>
    void processSamples (float* const* channels, int numChannels, int numSamples);

    float sampleRate = 44100.0f;
    int numChannelsPrepared = 2;
    bool prepared = false;

    juce::SmoothedValue<float> driveRamp, fadeRamp;
    int currentVoicing = truko, fromVoicing = truko, toVoicing = truko;
    bool crossfading = false;
    std::array<float, maxChannels> slewState {};

    FilterPair rumbleCut, lowBump, lowShelf, midPeak, presencePeak, airPeak;

    float trukoneTrim = 1.0f, trukoTrim = 1.0f;
    float lastCoefficientDrive = -1000.0f;
    int coefficientUpdates = 0;
};
} // namespace truko
