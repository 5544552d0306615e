#pragma once

#include <juce_dsp/juce_dsp.h>

namespace truko
{
// Four single-precision lanes. The stages with state from sample to sample (filters, the
// pedal's biquads and slew limiter) run the two channels side by side in lanes 0 and 1;
// stages that run four independent filters fill all four. Lane maths is the scalar maths,
// operation for operation, so a lane gives the same bits as the plain per-channel loop.
using Lanes = juce::dsp::SIMDRegister<float>;
using LaneMask = Lanes::vMaskType;

// Two double-precision lanes, a channel each: for the pedal's filters whose poles lie close to
// z = 1. In single precision their rounding errors circulate for good, so two histories of the
// same signal would never meet again; in double they die away like the signal's own past.
using WideLanes = juce::dsp::SIMDRegister<double>;
static_assert (WideLanes::SIMDNumElements == 2);

namespace lanes
{
    using Native = Lanes::NativeOps;

    // mask ? a : b, lane by lane.
    inline Lanes select (LaneMask mask, Lanes a, Lanes b) noexcept
    {
        return Lanes::fromNative (Native::bit_or ((a & mask).value, (b & ~mask).value));
    }

    inline WideLanes select (WideLanes::vMaskType mask, WideLanes a, WideLanes b) noexcept
    {
        return WideLanes::fromNative (WideLanes::NativeOps::bit_or ((a & mask).value, (b & ~mask).value));
    }

    // std::max (a, b) and std::min (a, b), lane by lane, with their exact choice on ties.
    inline Lanes stdMax (Lanes a, Lanes b) noexcept;
    inline Lanes stdMin (Lanes a, Lanes b) noexcept;

    // juce::jlimit (lowest, highest, v), lane by lane, with its exact choices (lowest ≤ highest).
    inline Lanes limit (Lanes lowest, Lanes highest, Lanes v) noexcept;

    // Per-lane constants {a, b, a, b}.
    inline Lanes pairOf (float a, float b) noexcept
    {
        alignas (16) const float values[4] = { a, b, a, b };
        return Lanes::fromRawArray (values);
    }

    // Lanes 0 and 1 in double precision.
    inline WideLanes widen (Lanes v) noexcept;
    // Both lanes back to single precision, repeated: {a, b, a, b}.
    inline Lanes narrow (WideLanes v) noexcept;

    // Per-lane constants {a, b, c, d}.
    inline Lanes quadOf (float a, float b, float c, float d) noexcept
    {
        alignas (16) const float values[4] = { a, b, c, d };
        return Lanes::fromRawArray (values);
    }

#if JUCE_USE_SSE_INTRINSICS
    // The instructions' own choices are the comparisons' above, operand for operand: max (x, y)
    // is x > y ? x : y, min (x, y) is x < y ? x : y (y on ties and where either is not a
    // number). So std::max (a, b) is max (b, a), and jlimit a min of a max.
    inline Lanes stdMax (Lanes a, Lanes b) noexcept { return Lanes::fromNative (_mm_max_ps (b.value, a.value)); }
    inline Lanes stdMin (Lanes a, Lanes b) noexcept { return Lanes::fromNative (_mm_min_ps (b.value, a.value)); }
    inline Lanes limit (Lanes lowest, Lanes highest, Lanes v) noexcept
    {
        return Lanes::fromNative (_mm_min_ps (highest.value, _mm_max_ps (lowest.value, v.value)));
    }
    inline WideLanes widen (Lanes v) noexcept { return WideLanes::fromNative (_mm_cvtps_pd (v.value)); }
    inline Lanes narrow (WideLanes v) noexcept
    {
        const auto pair = _mm_cvtpd_ps (v.value);
        return Lanes::fromNative (_mm_movelh_ps (pair, pair));
    }
    inline Lanes divide (Lanes a, Lanes b) noexcept { return Lanes::fromNative (_mm_div_ps (a.value, b.value)); }
    inline Lanes sqrt (Lanes a) noexcept { return Lanes::fromNative (_mm_sqrt_ps (a.value)); }
    inline Lanes loadUnaligned (const float* values) noexcept { return Lanes::fromNative (_mm_loadu_ps (values)); }
    inline void storeUnaligned (float* values, Lanes v) noexcept { _mm_storeu_ps (values, v.value); }

    // {left[0], right[0], left[0], right[0]}
    inline Lanes loadPair (const float* left, const float* right) noexcept
    {
        const auto pair = _mm_unpacklo_ps (_mm_load_ss (left), _mm_load_ss (right));
        return Lanes::fromNative (_mm_movelh_ps (pair, pair));
    }

    // Two adjacent floats of an interleaved frame, repeated: {f[0], f[1], f[0], f[1]}.
    inline Lanes loadFrame (const float* frame) noexcept
    {
        // Through the integer form, which may alias any type.
        const auto pair = _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (frame)));
        return Lanes::fromNative (_mm_movelh_ps (pair, pair));
    }

    // Lanes 0 and 1 into an interleaved frame.
    inline void storeFrame (float* frame, Lanes v) noexcept
    {
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (frame), _mm_castps_si128 (v.value));
    }

    // Four floats from each of four places, one place per lane: out[k] holds float k of every
    // place (a table looked up at four positions at once).
    inline void gatherFours (const float* const places[4], Lanes out[4]) noexcept
    {
        auto r0 = _mm_loadu_ps (places[0]), r1 = _mm_loadu_ps (places[1]);
        auto r2 = _mm_loadu_ps (places[2]), r3 = _mm_loadu_ps (places[3]);
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
        out[0] = Lanes::fromNative (r0);
        out[1] = Lanes::fromNative (r1);
        out[2] = Lanes::fromNative (r2);
        out[3] = Lanes::fromNative (r3);
    }

    // The whole part of each lane (truncated; the lanes are not negative) as an index, and
    // that whole part as a float.
    inline void wholeParts (Lanes v, int indices[4], Lanes& asFloat) noexcept
    {
        const auto whole = _mm_cvttps_epi32 (v.value);
        asFloat = Lanes::fromNative (_mm_cvtepi32_ps (whole));
        indices[0] = _mm_cvtsi128_si32 (whole);
        indices[1] = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (whole, 1));
        indices[2] = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (whole, 2));
        indices[3] = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (whole, 3));
    }

    // A bit per lane: whether any lane of the mask is set.
    inline bool any (LaneMask mask) noexcept { return _mm_movemask_ps (_mm_castsi128_ps (mask.value)) != 0; }
#else
    inline Lanes stdMax (Lanes a, Lanes b) noexcept { return select (Lanes::lessThan (a, b), b, a); }
    inline Lanes stdMin (Lanes a, Lanes b) noexcept { return select (Lanes::lessThan (b, a), b, a); }
    inline Lanes limit (Lanes lowest, Lanes highest, Lanes v) noexcept
    {
        return select (Lanes::lessThan (v, lowest), lowest, select (Lanes::lessThan (highest, v), highest, v));
    }
    inline WideLanes widen (Lanes v) noexcept
    {
        alignas (16) const double values[2] = { (double) v.get (0), (double) v.get (1) };
        return WideLanes::fromRawArray (values);
    }
    inline Lanes narrow (WideLanes v) noexcept { return pairOf ((float) v.get (0), (float) v.get (1)); }
    inline Lanes divide (Lanes a, Lanes b) noexcept
    {
        return quadOf (a.get (0) / b.get (0), a.get (1) / b.get (1), a.get (2) / b.get (2), a.get (3) / b.get (3));
    }
    inline Lanes sqrt (Lanes a) noexcept
    {
        return quadOf (std::sqrt (a.get (0)), std::sqrt (a.get (1)), std::sqrt (a.get (2)), std::sqrt (a.get (3)));
    }
    inline Lanes loadUnaligned (const float* v) noexcept { return quadOf (v[0], v[1], v[2], v[3]); }
    inline void storeUnaligned (float* values, Lanes v) noexcept
    {
        for (size_t k = 0; k < 4; ++k)
            values[k] = v.get (k);
    }
    inline Lanes loadPair (const float* left, const float* right) noexcept { return pairOf (*left, *right); }
    inline Lanes loadFrame (const float* frame) noexcept { return pairOf (frame[0], frame[1]); }
    inline void storeFrame (float* frame, Lanes v) noexcept
    {
        frame[0] = v.get (0);
        frame[1] = v.get (1);
    }
    inline void gatherFours (const float* const places[4], Lanes out[4]) noexcept
    {
        for (size_t k = 0; k < 4; ++k)
            out[k] = quadOf (places[0][k], places[1][k], places[2][k], places[3][k]);
    }
    inline void wholeParts (Lanes v, int indices[4], Lanes& asFloat) noexcept
    {
        for (size_t k = 0; k < 4; ++k)
            indices[k] = (int) v.get (k);
        asFloat = quadOf ((float) indices[0], (float) indices[1], (float) indices[2], (float) indices[3]);
    }
    inline bool any (LaneMask mask) noexcept
    {
        for (size_t k = 0; k < 4; ++k)
            if (mask.get (k) != 0)
                return true;
        return false;
    }
#endif
}

// Interleaved stereo frames {left, right} back to channels; right may be null (one channel,
// written as pairs of equal samples).
inline void deinterleave (const float* frames, float* left, float* right, int numFrames) noexcept
{
    for (int i = 0; i < numFrames; ++i)
        left[i] = frames[2 * i];
    if (right != nullptr)
        for (int i = 0; i < numFrames; ++i)
            right[i] = frames[2 * i + 1];
}
} // namespace truko
