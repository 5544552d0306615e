#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define TRUKO_HAS_SSE2 1
#else
 #define TRUKO_HAS_SSE2 0
#endif

namespace truko
{
// Single-precision tanh without a library call, within about 2.2e-7 relative of std::tanh:
// an odd polynomial below |x| = 0.625 and 1 − 2 / (e^{2|x|} + 1) above, with e^y from a
// range-reduced polynomial. The scalar and the four-lane forms run the same operations in
// the same order, so they give the same bits.
namespace fastmath
{
    constexpr float smallLimit = 0.625f;
    constexpr float saturation = 9.5f;   // tanh rounds to ±1 beyond this
    constexpr float log2e = 1.44269504088896341f;
    constexpr float ln2High = 0.693359375f, ln2Low = -2.12194440e-4f;
    constexpr float e6 = 1.9875691500e-4f, e5 = 1.3981999507e-3f, e4 = 8.3334519073e-3f,
                    e3 = 4.1665795894e-2f, e2 = 1.6666665459e-1f, e1 = 5.0000001201e-1f;
    constexpr float t4 = -5.70498872745e-3f, t3 = 2.06390887954e-2f, t2 = 5.37397155531e-2f,
                    t1 = 1.33314422036e-1f, t0 = 3.33332819422e-1f;

    inline float smallTanh (float x) noexcept
    {
        const auto z = x * x;
        const auto p = (((t4 * z + t3) * z - t2) * z + t1) * z - t0;
        return x + x * z * p;
    }

    // e^y for 0 ≤ y ≤ 19.
    inline float expPositive (float y) noexcept
    {
        const auto n = (std::int32_t) (y * log2e + 0.5f);   // y ≥ 0: truncation is floor
        const auto nf = (float) n;
        auto r = y - nf * ln2High;
        r = r - nf * ln2Low;
        const auto r2 = r * r;
        const auto p = (((((e6 * r + e5) * r + e4) * r + e3) * r + e2) * r + e1) * r2 + r + 1.0f;

        const auto bits = (std::uint32_t) (n + 127) << 23;
        float scale;
        std::memcpy (&scale, &bits, sizeof (scale));
        return p * scale;
    }
}

inline float fastTanh (float x) noexcept
{
    using namespace fastmath;
    const auto a = std::abs (x);
    if (a < smallLimit)
        return smallTanh (x);

    const auto e = expPositive (2.0f * (a < saturation ? a : saturation));
    const auto t = 1.0f - 2.0f / (e + 1.0f);
    return std::copysign (t, x);
}

// The instruction sets the array loops can run on. Every path gives the same bits: the wider
// one runs the same operations in the same order, eight lanes at a time, without fused
// multiply-adds (which would round differently).
enum class InstructionPath { sse2, avx2 };

// The widest path this CPU (and its operating system) runs; chosen once, on first use.
InstructionPath bestInstructionPath() noexcept;
bool canRun (InstructionPath path) noexcept;
// The path the array loops take from now on; a path the CPU cannot run is ignored. For tests
// and the benchmark: the product always runs the best path.
void useInstructionPath (InstructionPath path) noexcept;
InstructionPath activeInstructionPath() noexcept;
const char* nameOf (InstructionPath path) noexcept;

// data[i] = fastTanh (data[i]) * gain for a whole array, on the active instruction path (a
// gain of 1 leaves the tanh exact).
void fastTanhInPlace (float* data, int numSamples, float gain = 1.0f) noexcept;

// The four-lane form, which every x86-64 CPU runs.
inline void fastTanhInPlaceSse2 (float* data, int numSamples, float gain) noexcept
{
    int i = 0;
   #if TRUKO_HAS_SSE2
    using namespace fastmath;
    const auto sign = _mm_set1_ps (-0.0f);
    const auto one = _mm_set1_ps (1.0f), two = _mm_set1_ps (2.0f);
    const auto gainLanes = _mm_set1_ps (gain);

    for (; i + 4 <= numSamples; i += 4)
    {
        const auto x = _mm_loadu_ps (data + i);
        const auto a = _mm_andnot_ps (sign, x);

        const auto z = _mm_mul_ps (x, x);
        auto p = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (t4), z), _mm_set1_ps (t3));
        p = _mm_sub_ps (_mm_mul_ps (p, z), _mm_set1_ps (t2));
        p = _mm_add_ps (_mm_mul_ps (p, z), _mm_set1_ps (t1));
        p = _mm_sub_ps (_mm_mul_ps (p, z), _mm_set1_ps (t0));
        const auto small = _mm_add_ps (x, _mm_mul_ps (_mm_mul_ps (x, z), p));

        const auto y = _mm_mul_ps (two, _mm_min_ps (a, _mm_set1_ps (saturation)));
        const auto n = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (y, _mm_set1_ps (log2e)), _mm_set1_ps (0.5f)));
        const auto nf = _mm_cvtepi32_ps (n);
        auto r = _mm_sub_ps (y, _mm_mul_ps (nf, _mm_set1_ps (ln2High)));
        r = _mm_sub_ps (r, _mm_mul_ps (nf, _mm_set1_ps (ln2Low)));
        const auto r2 = _mm_mul_ps (r, r);
        auto q = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (e6), r), _mm_set1_ps (e5));
        q = _mm_add_ps (_mm_mul_ps (q, r), _mm_set1_ps (e4));
        q = _mm_add_ps (_mm_mul_ps (q, r), _mm_set1_ps (e3));
        q = _mm_add_ps (_mm_mul_ps (q, r), _mm_set1_ps (e2));
        q = _mm_add_ps (_mm_mul_ps (q, r), _mm_set1_ps (e1));
        q = _mm_add_ps (_mm_add_ps (_mm_mul_ps (q, r2), r), one);
        const auto scale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (n, _mm_set1_epi32 (127)), 23));
        const auto e = _mm_mul_ps (q, scale);
        const auto t = _mm_sub_ps (one, _mm_div_ps (two, _mm_add_ps (e, one)));
        const auto large = _mm_or_ps (t, _mm_and_ps (x, sign));

        const auto isSmall = _mm_cmplt_ps (a, _mm_set1_ps (smallLimit));
        _mm_storeu_ps (data + i, _mm_mul_ps (_mm_or_ps (_mm_and_ps (isSmall, small), _mm_andnot_ps (isSmall, large)), gainLanes));
    }
   #endif

    for (; i < numSamples; ++i)
        data[i] = fastTanh (data[i]) * gain;
}
} // namespace truko
