#include "engine/PedalKernel.h"

#include <cmath>
#include <vector>

namespace truko
{
namespace
{
    // The TRUKO shaper before its gain and clamp, g(a) = tanh (p (a)), in double precision.
    double shaper (double a) noexcept { return std::tanh (trukoPolynomial (a)); }

    // g and its antiderivative G (G (0) = 0) at evenly spaced points of [−reach, reach], read
    // back by cubic Hermite interpolation (G and its slope g at both ends of a step), so that
    // G is smooth where two close inputs are compared. Beyond the reach g is ±1 to double
    // precision and G a straight line.
    class ShaperAntiderivative
    {
    public:
        static constexpr double reach = 3.0;
        static constexpr int stepsPerUnit = 256;
        static constexpr int numSteps = (int) (2 * reach) * stepsPerUnit;

        ShaperAntiderivative()
        {
            constexpr double h = 1.0 / stepsPerUnit;
            slope[0] = shaper (-reach);
            value[0] = 0.0;
            for (int i = 0; i < numSteps; ++i)
            {
                // Simpson's rule over sixteen parts of the step.
                const auto a0 = -reach + i * h;
                constexpr int parts = 16;
                const auto dx = h / parts;
                double sum = shaper (a0) + shaper (a0 + h);
                for (int k = 1; k < parts; ++k)
                    sum += (k % 2 == 1 ? 4.0 : 2.0) * shaper (a0 + k * dx);
                value[(size_t) i + 1] = value[(size_t) i] + sum * dx / 3.0;
                slope[(size_t) i + 1] = shaper (a0 + h);
            }
            const auto atZero = value[(size_t) numSteps / 2];
            for (auto& v : value)
                v -= atZero;
        }

        double operator() (double a) const noexcept
        {
            if (a >= reach)
                return value[numSteps] + (a - reach);
            if (a <= -reach)
                return value[0] - (a + reach);
            const auto position = (a + reach) * stepsPerUnit;
            const auto i = std::min (numSteps - 1, (int) position);
            const auto t = position - i;
            const auto t2 = t * t, t3 = t2 * t;
            constexpr double h = 1.0 / stepsPerUnit;
            return (2 * t3 - 3 * t2 + 1) * value[(size_t) i] + (t3 - 2 * t2 + t) * h * slope[(size_t) i]
                   + (-2 * t3 + 3 * t2) * value[(size_t) i + 1] + (t3 - t2) * h * slope[(size_t) i + 1];
        }

    private:
        std::array<double, numSteps + 1> value {}, slope {};
    };

    // Built when the library loads, never on the audio thread.
    const ShaperAntiderivative antiderivative;

    // The antiderivative of x ↦ g (o · clamp (x, −1, 1)): G (o x) / o inside, and a straight
    // line of slope g (±o) beyond the clamp.
    struct ClampedShaper
    {
        double gain, top, bottom, slopeTop, slopeBottom;

        explicit ClampedShaper (float o) noexcept
            : gain (o), top (antiderivative (o) / o), bottom (antiderivative (-o) / o),
              slopeTop (shaper (o)), slopeBottom (shaper (-o))
        {
        }

        double integral (double x) const noexcept
        {
            if (x > 1.0)
                return top + slopeTop * (x - 1.0);
            if (x < -1.0)
                return bottom + slopeBottom * (x + 1.0);
            return antiderivative (gain * x) / gain;
        }

        double value (double x) const noexcept { return shaper (gain * std::clamp (x, -1.0, 1.0)); }
    };
}

void TrukoShaperAntialiased::process (int channel, float* samples, int n, const float* gains, int samplesPerGain) noexcept
{
    // Closer than this, the two antiderivatives agree to too few digits: the mean over so short
    // a line is the shaper at its middle.
    constexpr double closest = 1.0e-4;

    auto x0 = (double) previous[(size_t) channel];
    for (int start = 0, g = 0; start < n; start += samplesPerGain, ++g)
    {
        const ClampedShaper f (std::max (gains[g], 1.0e-3f));
        auto integral0 = f.integral (x0);
        const auto end = std::min (n, start + samplesPerGain);
        for (int i = start; i < end; ++i)
        {
            const auto x1 = (double) samples[i];
            const auto integral1 = f.integral (x1);
            const auto dx = x1 - x0;
            samples[i] = (float) (std::abs (dx) > closest ? (integral1 - integral0) / dx : f.value (0.5 * (x0 + x1)));
            x0 = x1;
            integral0 = integral1;
        }
    }
    previous[(size_t) channel] = (float) x0;
}

void TrukoneSlewAntialiased::process (int channel, float* samples, int n, const float* steps, int samplesPerStep) noexcept
{
    auto& st = channels[(size_t) channel];
    auto value = st.value, input = st.input, residual = st.residual;
    auto tracking = st.tracking;

    for (int i = 0; i < n; ++i)
    {
        const auto r = steps[i / samplesPerStep];
        const auto m = samples[i];
        const auto k = m - input;   // the input's slope over this interval
        float next, nextResidual = 0.0f;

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
            const auto direction = input > value ? 1.0f : -1.0f;
            const auto closing = direction * r - k;
            const auto t = closing != 0.0f ? (input - value) / closing : 2.0f;
            if (t > 0.0f && t <= 1.0f)
            {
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

        samples[i] = value + residual;   // the last sample, now that its corners are known
        value = next;
        input = m;
        residual = nextResidual;
    }

    st.value = value;
    st.input = input;
    st.residual = residual;
    st.tracking = tracking;
}
} // namespace truko
