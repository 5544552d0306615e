#include "engine/PedalKernel.h"

#include <cmath>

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
        const auto position = lanes::limit (Lanes::expand (0.0f), Lanes::expand ((float) S::numSteps - 1.0e-3f),
                                            (inside + S::reach) * S::stepsPerUnit);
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
}

TrukoShaperAntialiased::TrukoShaperAntialiased()
{
    for (auto* work : { &inputs, &integrals, &means })
        work->assign ((size_t) maxSamples + 12, 0.0f);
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
    // Where two neighbours lie closer than this (in the shaper's own scale, o · x), the two
    // antiderivatives agree to too few digits: the mean over so short a line is the shaper at
    // its middle.
    constexpr float closest = 0.02f;

    // The inputs with the last one of the call before in front (x[−1]); whole fours of lanes
    // past the end, filled with the last input.
    auto* x = inputs.data() + 4;
    x[-1] = previous[(size_t) channel];
    std::copy (samples, samples + n, x);
    std::fill (x + n, x + n + 4, samples[n - 1]);
    // integral[i] is the antiderivative at x[i − 1].
    auto* integral = integrals.data();

    for (int start = 0, g = 0; start < n; start += samplesPerGain, ++g)
    {
        const ClampedShaper f (gainTerms[(size_t) g]);
        const auto o = f.gain;
        const auto end = std::min (n, start + samplesPerGain);
        for (int j = start - 1; j < end; j += 4)
            lanes::storeUnaligned (integral + j + 1, f.integral (lanes::loadUnaligned (x + j)));

        for (int i = start; i < end; i += 4)
        {
            const auto x0 = lanes::loadUnaligned (x + i - 1);
            const auto x1 = lanes::loadUnaligned (x + i);
            const auto dx = x1 - x0;
            auto mean = lanes::divide (lanes::loadUnaligned (integral + i + 1) - lanes::loadUnaligned (integral + i), dx);
            const auto close = Lanes::lessThan (Lanes::abs (dx) * o, Lanes::expand (closest));
            if (lanes::any (close))
            {
                alignas (16) float values[4], middles[4];
                mean.copyToRawArray (values);
                ((x0 + x1) * 0.5f).copyToRawArray (middles);
                for (size_t k = 0; k < 4; ++k)
                    if (close.get (k) != 0)
                        values[k] = trukoShape (o * std::clamp (middles[k], -1.0f, 1.0f));
                mean = Lanes::fromRawArray (values);
            }
            lanes::storeUnaligned (means.data() + i, mean);
        }
    }

    std::copy (means.begin(), means.begin() + n, samples);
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
