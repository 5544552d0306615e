#pragma once

#include <array>

#include <juce_dsp/juce_dsp.h>

#include "engine/ChainParameters.h"
#include "engine/FastMath.h"
#include "engine/Lanes.h"
#include "engine/LinearRamp.h"
#include "engine/TptLanes.h"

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

// The drive law's values that the voicings use, one per sample of a chunk.
struct DriveControlBlock
{
    static constexpr int size = 128;
    static_assert (size % 4 == 0);
    std::array<float, size> o {}, slewStep {}, v {}, saturatedShare {}, cleanShare {};

    void set (int i, const DriveControls& c) noexcept
    {
        o[(size_t) i] = c.o;
        slewStep[(size_t) i] = 0.5f / c.H;
        v[(size_t) i] = c.v;
        saturatedShare[(size_t) i] = c.l * c.w;
        cleanShare[(size_t) i] = 1.0f - c.l;
    }

    // The same law as DriveControls::forDrive, for n drive values, four at a time.
    void setAll (const float* drive, int n) noexcept
    {
        jassert (n <= size);
        int i = 0;
        for (; i + 4 <= n; i += 4)
            setFour (i, lanes::loadUnaligned (drive + i));
        if (i < n)
        {
            // The last few padded to four: the arrays have room (size is a multiple of four),
            // and nothing past n is read.
            alignas (16) float rest[4] = {};
            std::copy (drive + i, drive + n, rest);
            setFour (i, Lanes::fromRawArray (rest));
        }
    }

private:
    // Lane for lane the operations of forDrive (IEEE division and square root are exact, so
    // the values are the same).
    void setFour (int i, Lanes drive) noexcept
    {
        using namespace lanes;
        const auto zero = Lanes::expand (0.0f), one = Lanes::expand (1.0f);
        const auto u = divide (stdMin (stdMax (divide (drive, Lanes::expand (10.0f)), zero), one), Lanes::expand (0.45f));
        const auto l0 = stdMin (stdMax (u, zero), one);
        const auto e = stdMax (u - 1.0f, zero);
        const auto h = Lanes::expand (1.0f) + e * 1.1f * sqrt (e);
        const auto l = select (Lanes::lessThan (l0, Lanes::expand (0.5f)), l0 * 0.5f, Lanes::expand (0.25f) + (l0 - 0.5f) * 1.5f);
        const Lanes values[5] = { (l * 12.0f + 1.0f) * h,
                                  divide (Lanes::expand (0.5f), l * 20.0f * h + 1.0f),
                                  (l * 7.0f + 1.0f) * h,
                                  l * divide (one, l * 0.4f * h + 1.0f),
                                  one - l };
        float* rows[5] = { o.data() + i, slewStep.data() + i, v.data() + i, saturatedShare.data() + i, cleanShare.data() + i };
        for (size_t k = 0; k < 5; ++k)
            storeUnaligned (rows[k], values[k]);
    }
};

// TRUKO saturator: a polynomial into tanh (the polynomial is the part before the tanh).
// Written once for a sample and for lanes of samples.
template <typename Value>
inline Value trukoPolynomial (Value a) noexcept
{
    const auto a2 = a * a;
    const auto a3 = a2 * a;
    const auto a5 = a3 * a2;
    return a + a2 * 0.2f - a3 * 0.6f + a5 * 0.4f;
}

inline float trukoShape (float a) noexcept { return fastTanh (trukoPolynomial (a)); }

// TRUKONE slew limiter: the state moves towards m by at most r per sample.
inline float slewLimit (float state, float m, float r) noexcept
{
    return m < state - r ? state - r : std::min (state + r, m);
}

inline Lanes slewLimit (Lanes state, Lanes m, Lanes r) noexcept
{
    const auto down = state - r;
    return lanes::select (Lanes::lessThan (m, down), down, Lanes::min (m, state + r));
}

// TRUKONE saturator: softer on the negative side (the argument of its tanh).
inline float trukoneArgument (float v, float s) noexcept
{
    return s > 0.0f ? v * s : 0.7f * v * s;
}

inline Lanes trukoneArgument (float v, Lanes s) noexcept
{
    return lanes::select (Lanes::greaterThan (s, Lanes::expand (0.0f)), s * v, s * (0.7f * v));
}

inline float trukoneShape (float v, float s) noexcept { return fastTanh (trukoneArgument (v, s)); }

// One second-order section in transposed direct form II, as juce::dsp::IIR::Filter computes
// it, for the two channels side by side (lanes 0 and 1), coefficients shared.
struct BiquadLanes
{
    Lanes b0, b1, b2, a1, a2;
    Lanes s1, s2;

    Lanes process (Lanes x) noexcept
    {
        const auto out = b0 * x + s1;
        s1 = b1 * x - a1 * out + s2;
        s2 = b2 * x - a2 * out;
        return out;
    }
};

// Sine and cosine of a filter's centre angle: the drive moves only the gains of the pedal's
// drive-dependent filters, so their angles are computed once per sample rate.
struct FilterAngle
{
    float sine = 0.0f, cosine = 1.0f;
};

// The overdrive pedal: two voicings under a drive control, processed in place, sample by
// sample at the host rate. A voicing switch crossfades the two voicings over 30 ms.
class PedalModel
{
public:
    static constexpr int maxChannels = 2;
    using Voicing = ::truko::Voicing;
    static constexpr Voicing truko = Voicing::truko, trukone = Voicing::trukone;

    PedalModel();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();
    void process (juce::dsp::AudioBlock<float> block);

    // Whether this stage runs every channel of the block itself, so that another stage's
    // filters can ride along in its loops (the two forms below).
    bool runsFiltersInItsLoops (const juce::dsp::AudioBlock<float>& block) const noexcept;

    // The same as process(), while also stepping another stage's filters on this stage's
    // input, in the same loop (see FilterSection::takeStates). The output is exactly that of
    // process().
    void process (juce::dsp::AudioBlock<float> block, TptLanes& alongside);

    // The same, then the next stage's filter pair on this stage's output, in this stage's own
    // last loop where it has one. The output is exactly that of process() followed by the filters.
    void process (juce::dsp::AudioBlock<float> block, FilterPairLanes& outputFilters);

    // Written by the processor at the start of every block.
    float targetDrive = 5.0f;
    Voicing targetVoicing = truko;

    // For tests.
    Voicing getCurrentVoicing() const noexcept { return currentVoicing; }
    bool isCrossfading() const noexcept { return crossfading; }
    float getLastCoefficientDrive() const noexcept { return lastCoefficientDrive; }
    int getCoefficientUpdateCount() const noexcept { return coefficientUpdates; }

private:
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    static constexpr int blockLength = 128;

    // A coefficient set shared by both channels, with one state pair per channel.
    struct FilterPair
    {
        Coefficients::Ptr coefficients;
        std::array<std::array<float, 2>, maxChannels> state {};

        void clear() noexcept { state = {}; }
        BiquadLanes load() const noexcept;
        void store (const BiquadLanes& b, int numChannels) noexcept;
    };

    void makeCoefficients (float drive);
    void updateDriveFilters (float drive);
    void handleVoicingChange();
    void clearVoicing (Voicing voicing);

    // Each voicing reads the channels and writes interleaved frames {left, right}.
    struct ChunkInput
    {
        const float* left;
        const float* right;   // the left channel again for a mono block
        int numChannels, numSamples;
        TptLanes* alongside;               // filters stepped on the input in the same loop, or none
        FilterPairLanes* outputFilters;    // filters run on the output in the last loop, or none
    };
    enum class Hook { none, stepOnInput, filterOutput };
    template <bool varying, Hook hook>
    void runTruko (const ChunkInput& in, float* out) noexcept;
    template <bool varying, Hook hook>
    void runTrukone (const ChunkInput& in, float* out) noexcept;
    template <bool varying>
    void runVoicing (Voicing voicing, const ChunkInput& in, float* out) noexcept;
    void runVoicing (Voicing voicing, const ChunkInput& in, float* out, bool varying) noexcept;
    void processChunk (float* const* channels, int numChannels, int numSamples, TptLanes* alongside,
                       FilterPairLanes* outputFilters);
    void processBlock (juce::dsp::AudioBlock<float> block, TptLanes* alongside, FilterPairLanes* outputFilters);
    void filterFrames (FilterPairLanes& filters, int numSamples) noexcept;

    float sampleRate = 44100.0f;
    int numChannelsPrepared = 2;
    bool prepared = false;

    LinearRamp driveRamp, fadeRamp;
    Voicing currentVoicing = truko, fromVoicing = truko, toVoicing = truko;
    bool crossfading = false;
    std::array<float, maxChannels> slewState {};

    FilterPair rumbleCut, lowBump, lowShelf, midPeak, presencePeak, airPeak;

    FilterAngle angle5000, angle90;
    float trukoneTrim = 1.0f, trukoTrim = 1.0f;
    float lastCoefficientDrive = -1000.0f;
    int coefficientUpdates = 0;

    // Per-sample values of one chunk.
    DriveControlBlock controls;
    std::array<float, blockLength> driveValues {};
    std::array<float, blockLength> fadeValues {};
    alignas (16) std::array<float, 2 * blockLength> frames {}, toFrames {}, cleanFrames {};
};
} // namespace truko
