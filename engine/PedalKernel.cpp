#include "engine/PedalKernel.h"

#include <cmath>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
 #include <immintrin.h>
#endif

namespace truko
{
namespace
{
    // The TRUKO shaper before its gain and clamp, g(a) = tanh (p (a)), in double precision.
    double shaper (double a) noexcept { return std::tanh (trukoPolynomial (a)); }

    // g and its antiderivative G (G (0) = 0) at evenly spaced points of [−reach, reach], for the
    // audio as each step's four numbers its cubic Hermite needs (G and the step times g at both
    // ends), in single precision: G is smooth where two close inputs are compared. Beyond the
    // reach g is ±1 to double precision and G a straight line. Built when the library loads,
    // never on the audio thread.
    struct AntiderivativeSteps
    {
        static constexpr double reachInDouble = 3.0;
        static constexpr int unitSteps = 256;
        static constexpr int numSteps = (int) (2 * reachInDouble) * unitSteps;
        static constexpr float reach = (float) reachInDouble;
        static constexpr float stepsPerUnit = (float) unitSteps;

        AntiderivativeSteps()
        {
            // G by Simpson's rule over sixteen parts of each step, in double precision.
            constexpr double h = 1.0 / unitSteps;
            std::vector<double> value ((size_t) numSteps + 1, 0.0);
            for (int i = 0; i < numSteps; ++i)
            {
                const auto a0 = -reachInDouble + i * h;
                constexpr int parts = 16;
                const auto dx = h / parts;
                double sum = shaper (a0) + shaper (a0 + h);
                for (int k = 1; k < parts; ++k)
                    sum += (k % 2 == 1 ? 4.0 : 2.0) * shaper (a0 + k * dx);
                value[(size_t) i + 1] = value[(size_t) i] + sum * dx / 3.0;
            }
            const auto atZero = value[(size_t) numSteps / 2];
            for (int i = 0; i < numSteps; ++i)
            {
                const auto a0 = -reachInDouble + i * h;
                steps[(size_t) i] = { (float) (value[(size_t) i] - atZero), (float) (h * shaper (a0)),
                                      (float) (value[(size_t) i + 1] - atZero), (float) (h * shaper (a0 + h)) };
            }
        }

        struct Step
        {
            float value0, slope0, value1, slope1;
        };
        alignas (16) std::array<Step, numSteps> steps {};
    };
    const AntiderivativeSteps antiderivativeSteps;

    // G (a) for four lanes: the cubic of a's step, and beyond the table's reach the straight
    // line it continues in (slope +1 above, −1 below: |a − reach| either way).
    inline Lanes antiderivativeOf (Lanes a) noexcept
    {
        using S = AntiderivativeSteps;
        const auto inside = lanes::limit (Lanes::expand (-S::reach), Lanes::expand (S::reach), a);
        // A value that is not a number (an overflow upstream) reads the first step: it gives a
        // number that is not one, where its whole part would index far outside the table.
        const auto clamped = lanes::limit (Lanes::expand (0.0f), Lanes::expand ((float) S::numSteps - 1.0e-3f),
                                           (inside + S::reach) * S::stepsPerUnit);
        const auto position = lanes::select (Lanes::equal (clamped, clamped), clamped, Lanes::expand (0.0f));
        int indices[4];
        Lanes starts;
        lanes::wholeParts (position, indices, starts);
        const float* const places[4] = { &antiderivativeSteps.steps[(size_t) indices[0]].value0,
                                         &antiderivativeSteps.steps[(size_t) indices[1]].value0,
                                         &antiderivativeSteps.steps[(size_t) indices[2]].value0,
                                         &antiderivativeSteps.steps[(size_t) indices[3]].value0 };
        Lanes step[4];
        lanes::gatherFours (places, step);

        const auto t = position - starts;
        const auto t2 = t * t;
        const auto t3 = t2 * t;
        const auto h01 = t2 * 3.0f - t3 * 2.0f;
        const auto h11 = t3 - t2;
        const auto h10 = h11 - t2 + t;
        const auto h00 = Lanes::expand (1.0f) - h01;
        return h00 * step[0] + h10 * step[1] + h01 * step[2] + h11 * step[3] + Lanes::abs (a - inside);
    }

    // The antiderivative of x ↦ g (o · clamp (x, −1, 1)): G (o x) / o inside, and a straight
    // line of slope g (±o) beyond the clamp.
    struct ClampedShaper
    {
        float gain, inverseGain, slopeTop, slopeBottom;

        explicit ClampedShaper (const TrukoShaperAntialiased::GainTerms& t) noexcept
            : gain (t.gain), inverseGain (t.inverseGain), slopeTop (t.slopeTop), slopeBottom (t.slopeBottom)
        {
        }

        Lanes integral (Lanes x) const noexcept
        {
            const auto one = Lanes::expand (1.0f);
            const auto clamped = lanes::limit (Lanes::expand (-1.0f), one, x);
            const auto overTop = Lanes::max (x - one, Lanes::expand (0.0f));
            const auto underBottom = Lanes::min (x + one, Lanes::expand (0.0f));
            return antiderivativeOf (clamped * gain) * inverseGain + overTop * slopeTop + underBottom * slopeBottom;
        }
    };

    // Where two neighbours lie closer than this (in the shaper's own scale, o · x), the two
    // antiderivatives agree to too few digits: the mean over so short a line is the shaper at
    // its middle.
    constexpr float closestNeighbours = 0.02f;

    // The argument of the tanh there (the shaper is trukoShape of it). The tanh of every close
    // pair of a call is taken at once, in the array form, at the end (the same bits as the
    // scalar form, at a fraction of its cost where neighbours are close, as they mostly are at
    // the higher rates).
    inline float polynomialBetween (float o, float x0, float x1) noexcept
    {
        return trukoPolynomial (o * std::clamp ((x0 + x1) * 0.5f, -1.0f, 1.0f));
    }

    // Where neighbours are close, the place and the tanh's argument, to be shaped later. Only
    // places inside the gain's stretch count: the loops run whole fours or eights past its end,
    // where the next stretch (or the padding) writes its own means.
    struct ClosePairs
    {
        int* indices;
        float* arguments;
        int count = 0;

        void add (int index, float o, const float* x) noexcept { addArgument (index, polynomialBetween (o, x[index - 1], x[index])); }

        void addArgument (int index, float argument) noexcept
        {
            indices[count] = index;
            arguments[count] = argument;
            ++count;
        }

        void shapeInto (float* mean) noexcept
        {
            fastTanhInPlace (arguments, count);
            for (int c = 0; c < count; ++c)
                mean[indices[c]] = arguments[c];
        }
    };

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    // The shaper's integrals and means, eight lanes at a time: the same operations in the same
    // order as the four-lane forms above (AVX2 alone, no fused multiply-adds), so the same bits.
    namespace wide
    {
        using S = AntiderivativeSteps;

        // jlimit as a min of a max (see lanes::limit).
        __attribute__ ((target ("avx2"))) inline __m256 limit (__m256 lowest, __m256 highest, __m256 v) noexcept
        {
            return _mm256_min_ps (highest, _mm256_max_ps (lowest, v));
        }

        __attribute__ ((target ("avx2"))) inline __m256 abs (__m256 v) noexcept
        {
            return _mm256_andnot_ps (_mm256_set1_ps (-0.0f), v);
        }

        // The steps at two places, one in each half.
        __attribute__ ((target ("avx2"))) inline __m256 stepOf (int low, int high) noexcept
        {
            const auto* steps = antiderivativeSteps.steps.data();
            return _mm256_loadu2_m128 (&steps[(size_t) high].value0, &steps[(size_t) low].value0);
        }

        __attribute__ ((target ("avx2"))) inline __m256 antiderivativeOf (__m256 a) noexcept
        {
            const auto inside = limit (_mm256_set1_ps (-S::reach), _mm256_set1_ps (S::reach), a);
            // The lower clamp with its operands turned round: the instruction gives its second
            // operand, 0, for a number that is not one (see the four-lane form), and otherwise
            // what limit gives (the place is never −0).
            const auto place = _mm256_mul_ps (_mm256_add_ps (inside, _mm256_set1_ps (S::reach)), _mm256_set1_ps (S::stepsPerUnit));
            const auto position = _mm256_min_ps (_mm256_set1_ps ((float) S::numSteps - 1.0e-3f), _mm256_max_ps (place, _mm256_setzero_ps()));
            const auto whole = _mm256_cvttps_epi32 (position);
            const auto starts = _mm256_cvtepi32_ps (whole);

            // Each lane's step (four floats) loaded whole, and the eight turned into four rows:
            // plain loads beat the gather instruction on the CPUs that have it.
            alignas (32) int index[8];
            _mm256_store_si256 (reinterpret_cast<__m256i*> (index), whole);
            auto value0 = stepOf (index[0], index[4]), slope0 = stepOf (index[1], index[5]);
            auto value1 = stepOf (index[2], index[6]), slope1 = stepOf (index[3], index[7]);
            const auto lo01 = _mm256_unpacklo_ps (value0, slope0), hi01 = _mm256_unpackhi_ps (value0, slope0);
            const auto lo23 = _mm256_unpacklo_ps (value1, slope1), hi23 = _mm256_unpackhi_ps (value1, slope1);
            value0 = _mm256_castpd_ps (_mm256_unpacklo_pd (_mm256_castps_pd (lo01), _mm256_castps_pd (lo23)));
            slope0 = _mm256_castpd_ps (_mm256_unpackhi_pd (_mm256_castps_pd (lo01), _mm256_castps_pd (lo23)));
            value1 = _mm256_castpd_ps (_mm256_unpacklo_pd (_mm256_castps_pd (hi01), _mm256_castps_pd (hi23)));
            slope1 = _mm256_castpd_ps (_mm256_unpackhi_pd (_mm256_castps_pd (hi01), _mm256_castps_pd (hi23)));

            const auto t = _mm256_sub_ps (position, starts);
            const auto t2 = _mm256_mul_ps (t, t);
            const auto t3 = _mm256_mul_ps (t2, t);
            const auto h01 = _mm256_sub_ps (_mm256_mul_ps (t2, _mm256_set1_ps (3.0f)), _mm256_mul_ps (t3, _mm256_set1_ps (2.0f)));
            const auto h11 = _mm256_sub_ps (t3, t2);
            const auto h10 = _mm256_add_ps (_mm256_sub_ps (h11, t2), t);
            const auto h00 = _mm256_sub_ps (_mm256_set1_ps (1.0f), h01);
            auto sum = _mm256_mul_ps (h00, value0);
            sum = _mm256_add_ps (sum, _mm256_mul_ps (h10, slope0));
            sum = _mm256_add_ps (sum, _mm256_mul_ps (h01, value1));
            sum = _mm256_add_ps (sum, _mm256_mul_ps (h11, slope1));
            return _mm256_add_ps (sum, abs (_mm256_sub_ps (a, inside)));
        }

        // trukoPolynomial, its operations in its order.
        __attribute__ ((target ("avx2"))) inline __m256 polynomial (__m256 a) noexcept
        {
            const auto a2 = _mm256_mul_ps (a, a);
            const auto a3 = _mm256_mul_ps (a2, a);
            const auto a5 = _mm256_mul_ps (a3, a2);
            auto p = _mm256_add_ps (a, _mm256_mul_ps (a2, _mm256_set1_ps (0.2f)));
            p = _mm256_sub_ps (p, _mm256_mul_ps (a3, _mm256_set1_ps (0.6f)));
            return _mm256_add_ps (p, _mm256_mul_ps (a5, _mm256_set1_ps (0.4f)));
        }

        __attribute__ ((target ("avx2"))) inline __m256 integral (__m256 x, const TrukoShaperAntialiased::GainTerms& t) noexcept
        {
            const auto one = _mm256_set1_ps (1.0f), zero = _mm256_setzero_ps();
            const auto clamped = limit (_mm256_set1_ps (-1.0f), one, x);
            const auto overTop = _mm256_max_ps (_mm256_sub_ps (x, one), zero);
            const auto underBottom = _mm256_min_ps (_mm256_add_ps (x, one), zero);
            auto sum = _mm256_mul_ps (antiderivativeOf (_mm256_mul_ps (clamped, _mm256_set1_ps (t.gain))), _mm256_set1_ps (t.inverseGain));
            sum = _mm256_add_ps (sum, _mm256_mul_ps (overTop, _mm256_set1_ps (t.slopeTop)));
            return _mm256_add_ps (sum, _mm256_mul_ps (underBottom, _mm256_set1_ps (t.slopeBottom)));
        }
    }

    // integral[j + 1] = F (x[j]) from j = start − 1 on, eight at a time (past end into the
    // padding).
    __attribute__ ((target ("avx2"))) void wideIntegrals (const float* x, float* integral, int start, int end,
                                                          const TrukoShaperAntialiased::GainTerms& terms) noexcept
    {
        for (int j = start - 1; j < end; j += 8)
            _mm256_storeu_ps (integral + j + 1, wide::integral (_mm256_loadu_ps (x + j), terms));
    }

    // mean[i] = (F (x[i]) − F (x[i − 1])) / (x[i] − x[i − 1]), or the shaper at the middle of
    // close neighbours.
    __attribute__ ((target ("avx2"))) void wideMeans (const float* x, const float* integral, float* mean, int start, int end,
                                                      const TrukoShaperAntialiased::GainTerms& terms, ClosePairs& closePairs) noexcept
    {
        const auto o = _mm256_set1_ps (terms.gain);
        const auto closest = _mm256_set1_ps (closestNeighbours);
        for (int i = start; i < end; i += 8)
        {
            const auto dx = _mm256_sub_ps (_mm256_loadu_ps (x + i), _mm256_loadu_ps (x + i - 1));
            _mm256_storeu_ps (mean + i, _mm256_div_ps (_mm256_sub_ps (_mm256_loadu_ps (integral + i + 1), _mm256_loadu_ps (integral + i)), dx));
            auto close = _mm256_movemask_ps (_mm256_cmp_ps (_mm256_mul_ps (wide::abs (dx), o), closest, _CMP_LT_OQ));
            if (end - i < 8)
                close &= (1 << (end - i)) - 1;
            if (close == 0)
                continue;

            // The tanh's arguments at the middles, all eight lanes at once (polynomialBetween's
            // operations in its order), then the close ones noted.
            const auto middle = _mm256_mul_ps (_mm256_add_ps (_mm256_loadu_ps (x + i - 1), _mm256_loadu_ps (x + i)), _mm256_set1_ps (0.5f));
            alignas (32) float arguments[8];
            _mm256_store_ps (arguments, wide::polynomial (_mm256_mul_ps (o, wide::limit (_mm256_set1_ps (-1.0f), _mm256_set1_ps (1.0f), middle))));
            for (; close != 0; close &= close - 1)
            {
                const auto k = __builtin_ctz ((unsigned) close);
                closePairs.addArgument (i + k, arguments[k]);
            }
        }
    }
    constexpr bool haveWideShaper = true;
#else
    constexpr bool haveWideShaper = false;
    void wideIntegrals (const float*, float*, int, int, const TrukoShaperAntialiased::GainTerms&) noexcept {}
    void wideMeans (const float*, const float*, float*, int, int, const TrukoShaperAntialiased::GainTerms&, ClosePairs&) noexcept {}
#endif
}

TrukoShaperAntialiased::TrukoShaperAntialiased()
{
    for (auto* work : { &inputs, &integrals, &means, &closeArguments })
        work->assign ((size_t) maxSamples + 12, 0.0f);
    closeIndices.assign ((size_t) maxSamples + 12, 0);
}

void TrukoShaperAntialiased::setGains (const float* gains, int count) noexcept
{
    for (int g = 0; g < count; ++g)
    {
        const auto o = std::max (gains[g], 1.0e-3f);
        gainTerms[(size_t) g] = { o, 1.0f / o, (float) shaper (o), (float) shaper (-o) };
    }
}

void TrukoShaperAntialiased::process (int channel, float* samples, int n, int samplesPerGain) noexcept
{
    // The inputs with the last one of the call before in front (x[−1]); whole eights of lanes
    // past the end, filled with the last input.
    auto* x = inputs.data() + 4;
    x[-1] = previous[(size_t) channel];
    std::copy (samples, samples + n, x);
    std::fill (x + n, x + n + 8, samples[n - 1]);
    // integral[i] is the antiderivative at x[i − 1].
    auto* integral = integrals.data();
    auto* mean = means.data();
    ClosePairs closePairs { closeIndices.data(), closeArguments.data() };
    const auto wide = haveWideShaper && activeInstructionPath() == InstructionPath::avx2;

    for (int start = 0, g = 0; start < n; start += samplesPerGain, ++g)
    {
        const auto& terms = gainTerms[(size_t) g];
        const auto end = std::min (n, start + samplesPerGain);
        if (wide && end - start >= 8)
        {
            wideIntegrals (x, integral, start, end, terms);
            wideMeans (x, integral, mean, start, end, terms, closePairs);
            continue;
        }

        const ClampedShaper f (terms);
        const auto o = f.gain;
        for (int j = start - 1; j < end; j += 4)
            lanes::storeUnaligned (integral + j + 1, f.integral (lanes::loadUnaligned (x + j)));

        for (int i = start; i < end; i += 4)
        {
            const auto dx = lanes::loadUnaligned (x + i) - lanes::loadUnaligned (x + i - 1);
            lanes::storeUnaligned (mean + i, lanes::divide (lanes::loadUnaligned (integral + i + 1) - lanes::loadUnaligned (integral + i), dx));
            const auto close = Lanes::lessThan (Lanes::abs (dx) * o, Lanes::expand (closestNeighbours));
            if (lanes::any (close))
                for (int k = 0; k < 4; ++k)
                    if (close.get ((size_t) k) != 0 && i + k < end)
                        closePairs.add (i + k, o, x);
        }
    }

    closePairs.shapeInto (mean);
    std::copy (mean, mean + n, samples);
    previous[(size_t) channel] = x[n - 1];
}

void TrukoneSlewAntialiased::process (int channel, float* samples, int n, const float* steps, const float* gains,
                                      int samplesPerStep) noexcept
{
    auto& st = channels[(size_t) channel];
    auto value = st.value, input = st.input, residual = st.residual, gain = st.gain;
    auto tracking = st.tracking;

    for (int i = 0, group = 0, groupEnd = samplesPerStep; i < n; ++i)
    {
        if (i == groupEnd)
        {
            ++group;
            groupEnd += samplesPerStep;
        }
        const auto r = steps[group];
        const auto m = samples[i];
        const auto k = m - input;   // the input's slope over this interval
        float next, nextResidual = 0.0f;

        // Where it met the input exactly on the last sample it follows it from there.
        if (! tracking && value == input)
            tracking = true;

        if (tracking)
        {
            if (std::abs (k) <= r)
            {
                next = m;
            }
            else
            {
                // It leaves the input at the last sample: a corner there, measured against the
                // input's own bend.
                const auto direction = k > 0.0f ? 1.0f : -1.0f;
                next = value + direction * r;
                residual += (direction * r - k) / 6.0f;
                tracking = false;
            }
        }
        else
        {
            // It meets the input inside the interval when it closes the gap faster than the
            // gap is: at t = gap / closing speed (divided only then).
            const auto direction = input > value ? 1.0f : -1.0f;
            const auto gap = std::abs (input - value);
            const auto closingSpeed = r - direction * k;
            if (gap > 0.0f && closingSpeed >= gap)
            {
                const auto t = gap / closingSpeed;
                // It meets the input inside the interval: from there it follows the input, or
                // turns round when the input runs away faster than it may move.
                float slopeAfter;
                if (std::abs (k) <= r)
                {
                    slopeAfter = k;
                    next = m;
                    tracking = true;
                }
                else
                {
                    slopeAfter = -direction * r;
                    next = input + k * t - direction * r * (1.0f - t);
                }
                const auto bend = slopeAfter - direction * r;
                const auto before = 1.0f - t;
                residual += bend * before * before * before / 6.0f;
                nextResidual = bend * t * t * t / 6.0f;
            }
            else
            {
                next = value + direction * r;
            }
        }

        // The last sample, now that its corners are known, into the saturator's argument (with
        // the gain of the sample it was).
        samples[i] = trukoneArgument (gain, value + residual);
        gain = gains[group];
        value = next;
        input = m;
        residual = nextResidual;
    }

    st.value = value;
    st.input = input;
    st.residual = residual;
    st.gain = gain;
    st.tracking = tracking;
}
} // namespace truko
