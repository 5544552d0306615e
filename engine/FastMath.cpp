/*
 * Turns an array of samples into tanh times gain, in a loop whose width is chosen at run time to
 * suit the CPU. The eight-lane loop hands its remainder to the four-lane one, which finishes with
 * scalar fastTanh. The chosen path and its function sit in one shared pair of atomics, filled
 * while the program loads and changed by useInstructionPath. An edit to the arithmetic has to go
 * into both loops and fastTanh alike, or results would depend on the CPU and a sample's position.
 */
#include "engine/FastMath.h"

#include <atomic>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define TRUKO_HAS_SSE2 1
#else
 #define TRUKO_HAS_SSE2 0
#endif

#if TRUKO_HAS_SSE2 && (defined(__GNUC__) || defined(__clang__))
 #include <immintrin.h>
 #define TRUKO_HAS_AVX2_PATH 1
#else
 #define TRUKO_HAS_AVX2_PATH 0
#endif

namespace truko
{
namespace
{
    // The four-lane form, which every x86-64 CPU runs.
    inline void fastTanhInPlaceSse2 (float* data, int numSamples, float gain) noexcept
    {
        // Both loops below share i, so the scalar one picks up where the lanes stopped, or does
        // the whole array in a build without SSE2.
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

            // Both formulas are worked out for the four lanes, since lanes cannot branch apart;
            // the mask further down keeps one result per lane.
            const auto z = _mm_mul_ps (x, x);
            auto p = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (t4), z), _mm_set1_ps (t3));
            p = _mm_sub_ps (_mm_mul_ps (p, z), _mm_set1_ps (t2));
            p = _mm_add_ps (_mm_mul_ps (p, z), _mm_set1_ps (t1));
            p = _mm_sub_ps (_mm_mul_ps (p, z), _mm_set1_ps (t0));
            const auto small = _mm_add_ps (x, _mm_mul_ps (_mm_mul_ps (x, z), p));

            // The cap keeps n below at 27 or less. A NaN lane takes the cap too, because
            // _mm_min_ps then returns its second operand, which matches the scalar comparison.
            const auto y = _mm_mul_ps (two, _mm_min_ps (a, _mm_set1_ps (saturation)));
            // Rounds to the nearest power of two. For x = 1, y is 2 and 2 · 1.4427 + 0.5 = 3.385,
            // so n = 3 and r = 2 − 3 · ln 2 ≈ −0.079; then 8 · e^r ≈ 7.389 and the result is 1 − 2
            // / 8.389 ≈ 0.7616.
            const auto n = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (y, _mm_set1_ps (log2e)), _mm_set1_ps (0.5f)));
            const auto nf = _mm_cvtepi32_ps (n);
            // ln 2 is taken off in two parts: the high part has so few significant bits that its
            // product with nf is exact, and the low part then restores the precision.
            auto r = _mm_sub_ps (y, _mm_mul_ps (nf, _mm_set1_ps (ln2High)));
            r = _mm_sub_ps (r, _mm_mul_ps (nf, _mm_set1_ps (ln2Low)));
            const auto r2 = _mm_mul_ps (r, r);
            auto q = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (e6), r), _mm_set1_ps (e5));
            q = _mm_add_ps (_mm_mul_ps (q, r), _mm_set1_ps (e4));
            q = _mm_add_ps (_mm_mul_ps (q, r), _mm_set1_ps (e3));
            q = _mm_add_ps (_mm_mul_ps (q, r), _mm_set1_ps (e2));
            q = _mm_add_ps (_mm_mul_ps (q, r), _mm_set1_ps (e1));
            q = _mm_add_ps (_mm_add_ps (_mm_mul_ps (q, r2), r), one);
            // Builds 2^n straight in the exponent bits: n = 3 gives 130 << 23, which is 8.0f. With
            // n from 0 to 27 the exponent stays well inside the normal range.
            const auto scale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (n, _mm_set1_epi32 (127)), 23));
            const auto e = _mm_mul_ps (q, scale);
            const auto t = _mm_sub_ps (one, _mm_div_ps (two, _mm_add_ps (e, one)));
            // t is not negative, so or-ing in the sign bit of x acts as copysign.
            const auto large = _mm_or_ps (t, _mm_and_ps (x, sign));

            const auto isSmall = _mm_cmplt_ps (a, _mm_set1_ps (smallLimit));
            _mm_storeu_ps (data + i, _mm_mul_ps (_mm_or_ps (_mm_and_ps (isSmall, small), _mm_andnot_ps (isSmall, large)), gainLanes));
        }
       #endif

        for (; i < numSamples; ++i)
            data[i] = fastTanh (data[i]) * gain;
    }

#if TRUKO_HAS_AVX2_PATH
    // The four-lane form widened to eight: the same operations in the same order. Compiled for
    // AVX2 alone (no FMA), so the compiler cannot fuse a multiply into an add. The two stay
    // spelled out in intrinsics: one loop over the compiler's generic vector types gives the
    // same bits, but GCC turns its clamp into a compare and a blend and the loop ran about 7 %
    // slower on both paths.
    __attribute__ ((target ("avx2"))) void fastTanhInPlaceAvx2 (float* data, int numSamples, float gain) noexcept
    {
        using namespace fastmath;
        int i = 0;
        const auto sign = _mm256_set1_ps (-0.0f);
        const auto one = _mm256_set1_ps (1.0f), two = _mm256_set1_ps (2.0f);
        const auto gainLanes = _mm256_set1_ps (gain);

        for (; i + 8 <= numSamples; i += 8)
        {
            const auto x = _mm256_loadu_ps (data + i);
            const auto a = _mm256_andnot_ps (sign, x);

            const auto z = _mm256_mul_ps (x, x);
            auto p = _mm256_add_ps (_mm256_mul_ps (_mm256_set1_ps (t4), z), _mm256_set1_ps (t3));
            p = _mm256_sub_ps (_mm256_mul_ps (p, z), _mm256_set1_ps (t2));
            p = _mm256_add_ps (_mm256_mul_ps (p, z), _mm256_set1_ps (t1));
            p = _mm256_sub_ps (_mm256_mul_ps (p, z), _mm256_set1_ps (t0));
            const auto small = _mm256_add_ps (x, _mm256_mul_ps (_mm256_mul_ps (x, z), p));

            const auto y = _mm256_mul_ps (two, _mm256_min_ps (a, _mm256_set1_ps (saturation)));
            const auto n = _mm256_cvttps_epi32 (_mm256_add_ps (_mm256_mul_ps (y, _mm256_set1_ps (log2e)), _mm256_set1_ps (0.5f)));
            const auto nf = _mm256_cvtepi32_ps (n);
            auto r = _mm256_sub_ps (y, _mm256_mul_ps (nf, _mm256_set1_ps (ln2High)));
            r = _mm256_sub_ps (r, _mm256_mul_ps (nf, _mm256_set1_ps (ln2Low)));
            const auto r2 = _mm256_mul_ps (r, r);
            auto q = _mm256_add_ps (_mm256_mul_ps (_mm256_set1_ps (e6), r), _mm256_set1_ps (e5));
            q = _mm256_add_ps (_mm256_mul_ps (q, r), _mm256_set1_ps (e4));
            q = _mm256_add_ps (_mm256_mul_ps (q, r), _mm256_set1_ps (e3));
            q = _mm256_add_ps (_mm256_mul_ps (q, r), _mm256_set1_ps (e2));
            q = _mm256_add_ps (_mm256_mul_ps (q, r), _mm256_set1_ps (e1));
            q = _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (q, r2), r), one);
            const auto scale = _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_add_epi32 (n, _mm256_set1_epi32 (127)), 23));
            const auto e = _mm256_mul_ps (q, scale);
            const auto t = _mm256_sub_ps (one, _mm256_div_ps (two, _mm256_add_ps (e, one)));
            const auto large = _mm256_or_ps (t, _mm256_and_ps (x, sign));

            const auto isSmall = _mm256_cmp_ps (a, _mm256_set1_ps (smallLimit), _CMP_LT_OQ);
            _mm256_storeu_ps (data + i, _mm256_mul_ps (_mm256_blendv_ps (large, small, isSmall), gainLanes));
        }

        // At most seven samples remain: of 15 samples, eight are done above, four in the next loop
        // and three one by one.
        fastTanhInPlaceSse2 (data + i, numSamples - i, gain);
    }

    // The init call is needed because this runs during static initialisation, through
    // chosenAtLoad, when the compiler's runtime may not have filled in its CPU data yet.
    bool cpuRunsAvx2() noexcept
    {
        // Also true only when the operating system saves the wide registers.
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }
#endif

    using TanhArray = void (*) (float*, int, float) noexcept;

    TanhArray tanhFor (InstructionPath path) noexcept
    {
#if TRUKO_HAS_AVX2_PATH
        if (path == InstructionPath::avx2)
            return fastTanhInPlaceAvx2;
#endif
        (void) path;
        return fastTanhInPlaceSse2;
    }

    // The two values are stored one after the other, so another thread may briefly see a new path
    // with the old function. That changes no sample, as both functions give the same bits.
    struct ActivePath
    {
        std::atomic<InstructionPath> path { bestInstructionPath() };
        std::atomic<TanhArray> tanh { tanhFor (bestInstructionPath()) };
    };

    ActivePath& active() noexcept
    {
        // Built on the first call, so code that runs during static initialisation can use it
        // whatever order the source files are initialised in.
        static ActivePath instance;
        return instance;
    }

    // Chosen before any audio runs: the first call would otherwise come from the audio thread.
    [[maybe_unused]] const auto chosenAtLoad = activeInstructionPath();
}

InstructionPath bestInstructionPath() noexcept
{
#if TRUKO_HAS_AVX2_PATH
    static const bool avx2 = cpuRunsAvx2();
    if (avx2)
        return InstructionPath::avx2;
#endif
    return InstructionPath::sse2;
}

bool canRun (InstructionPath path) noexcept
{
    // The sse2 path is accepted even in a build without SSE2, where its function is just the
    // scalar loop.
    return path == InstructionPath::sse2 || bestInstructionPath() == InstructionPath::avx2;
}

void useInstructionPath (InstructionPath path) noexcept
{
    if (! canRun (path))
        return;
    active().path.store (path, std::memory_order_relaxed);
    active().tanh.store (tanhFor (path), std::memory_order_relaxed);
}

InstructionPath activeInstructionPath() noexcept { return active().path.load (std::memory_order_relaxed); }

const char* nameOf (InstructionPath path) noexcept
{
    return path == InstructionPath::avx2 ? "AVX2 (8 lanes)" : "SSE2 (4 lanes)";
}

void fastTanhInPlace (float* data, int numSamples, float gain) noexcept
{
    active().tanh.load (std::memory_order_relaxed) (data, numSamples, gain);
}
} // namespace truko
