#pragma once

#include <array>
#include <cmath>
#include <type_traits>

#include <juce_dsp/juce_dsp.h>

#include "engine/Lanes.h"
#include "engine/TptLanes.h"

namespace truko
{
// One second-order section in transposed direct form II, as juce::dsp::IIR::Filter computes
// it, for the two channels side by side, coefficients shared. The sections whose poles lie close
// to z = 1 (the low cuts and the low shelf) run in double precision (WideLanes), so that the same
// signal gives the same output whatever came before it; the others (their poles well inside, so
// their rounding dies away) in single precision (Lanes).
template <typename LaneType>
struct BiquadLanesOf
{
    LaneType b0, b1, b2, a1, a2;
    LaneType s1, s2;

    LaneType process (LaneType x) noexcept
    {
        const auto out = b0 * x + s1;
        s1 = b1 * x - a1 * out + s2;
        s2 = b2 * x - a2 * out;
        return out;
    }
};
using BiquadLanes = BiquadLanesOf<WideLanes>;
using NarrowBiquadLanes = BiquadLanesOf<Lanes>;

// A coefficient set shared by both channels, with one state pair per channel, in double
// (Sample = double) or single precision. Loaded into lanes for a loop, stored back after it.
template <typename Sample>
struct FilterPairOf
{
    static constexpr int maxChannels = 2;
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    using LaneType = std::conditional_t<std::is_same_v<Sample, double>, WideLanes, Lanes>;

    // Starts as a pass-through biquad; later designs overwrite it in place (no allocation on
    // the audio thread).
    Coefficients::Ptr coefficients = new Coefficients (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    std::array<std::array<Sample, 2>, maxChannels> state {};

    void clear() noexcept { state = {}; }

    // A new design in place, normalised as the framework's assignment does it (the same bits)
    // without going through its array: the drive's filters are redesigned every chunk while it
    // glides.
    void setCoefficients (const std::array<float, 6>& design) noexcept
    {
        const auto a0 = design[3];
        const auto a0Inverse = a0 != 0.0f ? 1.0f / a0 : 0.0f;
        auto* c = coefficients->getRawCoefficients();
        c[0] = design[0] * a0Inverse;
        c[1] = design[1] * a0Inverse;
        c[2] = design[2] * a0Inverse;
        c[3] = design[4] * a0Inverse;
        c[4] = design[5] * a0Inverse;
    }

    BiquadLanesOf<LaneType> load() const noexcept
    {
        const auto* c = coefficients->getRawCoefficients();
        const auto& left = state[0];
        const auto& right = state[1];
        if constexpr (std::is_same_v<Sample, double>)
        {
            alignas (16) const double s1[2] = { left[0], right[0] }, s2[2] = { left[1], right[1] };
            return { WideLanes::expand (c[0]), WideLanes::expand (c[1]), WideLanes::expand (c[2]), WideLanes::expand (c[3]),
                     WideLanes::expand (c[4]), WideLanes::fromRawArray (s1), WideLanes::fromRawArray (s2) };
        }
        else
        {
            return { Lanes::expand (c[0]), Lanes::expand (c[1]), Lanes::expand (c[2]), Lanes::expand (c[3]), Lanes::expand (c[4]),
                     lanes::pairOf (left[0], right[0]), lanes::pairOf (left[1], right[1]) };
        }
    }

    void store (const BiquadLanesOf<LaneType>& b, int numChannels) noexcept
    {
        for (int ch = 0; ch < numChannels; ++ch)
            state[(size_t) ch] = { b.s1.get ((size_t) ch), b.s2.get ((size_t) ch) };
    }
};
using FilterPair = FilterPairOf<double>;
using NarrowFilterPair = FilterPairOf<float>;

// Sine and cosine of a filter's centre angle: the drive moves only the gains of the pedal's
// drive-dependent filters, so their angles are computed once per sample rate.
struct FilterAngle
{
    float sine = 0.0f, cosine = 1.0f;
};

// What a voicing processes: one chunk of up to two channels, read as pairs (a mono block gives
// its channel twice) and written as interleaved frames {left, right}.
struct VoicingChunk
{
    const float* left;
    const float* right;   // the left channel again for a mono block
    int numChannels, numSamples;
    TptLanes* alongside;               // another stage's filters stepped on the input, or none
    FilterPairLanes* outputFilters;    // the next stage's filters run on the output, or none
};

// Which of those a voicing's loop takes along (see PedalModel::process).
enum class VoicingHook { none, stepOnInput, filterOutput };

// A voicing's filter stage alone over a chunk, both channels side by side in double precision,
// written as frames: what runs at the host rate before an oversampled kernel. `filters` maps a
// pair of samples to the filtered pair; the filters stepped alongside (a local copy) are
// stepped on the input where the hook asks for it.
template <VoicingHook hook, typename Filters>
inline void runFilterStage (const VoicingChunk& in, TptLanes& alongside, float* out, Filters&& filters) noexcept
{
    const auto* left = in.left;
    const auto* right = in.right;
    const auto n = in.numSamples;
    for (int i = 0; i < n; ++i)
    {
        const auto x = lanes::loadPair (left + i, right + i);
        if constexpr (hook == VoicingHook::stepOnInput)
            alongside.highPass (x);
        lanes::storeFrame (out + 2 * i, lanes::narrow (filters (lanes::widen (x))));
    }
}
} // namespace truko
