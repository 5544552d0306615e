#include "engine/AutoLevel.h"

#include <algorithm>
#include <cmath>

namespace truko
{
void KWeighting::Poles::design (double k, double q) noexcept
{
    const auto a0 = 1.0 + k / q + k * k;
    a1 = Lanes::expand ((float) (2.0 * (k * k - 1.0) / a0));
    a2 = Lanes::expand ((float) ((1.0 - k / q + k * k) / a0));
}

void KWeighting::prepare (double sampleRate)
{
    const auto pi = juce::MathConstants<double>::pi;
    const auto lanes = [] (double v) { return Lanes::expand ((float) v); };

    // BS.1770's analogue prototypes, by the bilinear transform at this rate (at 48 kHz they give
    // the coefficients the recommendation lists).
    {
        const auto f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        const auto k = std::tan (pi * f0 / sampleRate);
        const auto vh = std::pow (10.0, gainDb / 20.0);
        const auto vb = std::pow (vh, 0.4996667741545416);
        const auto a0 = 1.0 + k / q + k * k;
        const auto b0 = (vh + vb * k / q + k * k) / a0;
        shelfGain = b0;
        shelf.b1 = lanes (2.0 * (k * k - vh) / a0 / b0);
        shelf.b2 = lanes ((vh - vb * k / q + k * k) / a0 / b0);
        shelf.poles.design (k, q);
    }
    {
        // The recommendation's high-pass has the numerator (1, -2, 1) as it stands.
        const auto f0 = 38.13547087602444, q = 0.5003270373238773;
        highPass.poles.design (std::tan (pi * f0 / sampleRate), q);
    }
    reset();
}

void KWeighting::reset() noexcept
{
    const auto zero = Lanes::expand (0.0f);
    shelf.x1 = shelf.x2 = shelf.poles.y1 = shelf.poles.y2 = zero;
    highPass.x1 = highPass.d1 = highPass.poles.y1 = highPass.poles.y2 = zero;
}

//==============================================================================
void AutoLevel::prepare (double sampleRate)
{
    weighting.prepare (sampleRate);
    stepLength = std::max (1, (int) std::lround (sampleRate * stepSeconds));
    offGlideLength = std::max (1, (int) std::floor (sampleRate * 0.03));
    reset();
}

void AutoLevel::forgetMeasurements() noexcept
{
    weighting.reset();
    stepPosition = 0;
    stepEnergy = Lanes::expand (0.0f);
    movedThisStep = false;
    window = {};
    windowStart = windowCount = 0;
    recentInput = {};
    recentStart = recentCount = 0;
}

void AutoLevel::reset() noexcept
{
    forgetMeasurements();
    gain = target = glideFrom = 1.0f;
    glideStep = 0.0f;
    glideLength = glidePosition = 0;
}

void AutoLevel::setEnabled (bool shouldBeOn) noexcept
{
    if (shouldBeOn == enabled)
        return;
    if (shouldBeOn)
    {
        // From the gain it has (still on its way back to one, if it was just switched off).
        forgetMeasurements();
        startGlide (gain, 1);
    }
    else
    {
        startGlide (1.0f, offGlideLength);
    }
    enabled = shouldBeOn;
}

void AutoLevel::startGlide (float newTarget, int samples) noexcept
{
    target = newTarget;
    glideFrom = gain;
    glideLength = std::max (1, samples);
    glidePosition = 0;
    glideStep = (target - gain) / (float) glideLength;
}

void AutoLevel::applyGain (float* left, float* right, int n) noexcept
{
    // While it glides (which is most of the time: each step glides to the next value), each
    // sample's gain is worked out from its place in the glide alone, in a loop the compiler
    // can vectorise; the glide's last sample is the target itself.
    const auto gliding = std::min (n, glideLength - glidePosition);
    if (gliding > 0)
    {
        const auto from = glideFrom, stepSize = glideStep;
        const auto first = glidePosition + 1;
        const auto reachesTarget = glidePosition + gliding == glideLength;
        const auto ramped = gliding - (reachesTarget ? 1 : 0);
        for (auto* channel : { left, right })
        {
            if (channel == nullptr)
                continue;
            for (int i = 0; i < ramped; ++i)
                channel[i] *= from + stepSize * (float) (first + i);
            if (reachesTarget)
                channel[ramped] *= target;
        }
        glidePosition += gliding;
        gain = reachesTarget ? target : from + stepSize * (float) glidePosition;
    }
    if (gliding < n && gain != 1.0f)
        for (auto* channel : { left, right })
            if (channel != nullptr)
                juce::FloatVectorOperations::multiply (channel + gliding, gain, n - gliding);
}

float AutoLevel::currentGainDb() const noexcept
{
    return 20.0f * std::log10 (std::max (gain, 1.0e-6f));
}

void AutoLevel::process (const float* const* input, float* const* output, int numChannels, int n, bool settingsMoving) noexcept
{
    float* outLeft = output[0];
    float* outRight = numChannels > 1 ? output[1] : nullptr;

    if (! enabled)
    {
        // Gliding back to one after being switched off.
        applyGain (outLeft, outRight, n);
        return;
    }

    movedThisStep = movedThisStep || settingsMoving;
    channels = numChannels;
    const auto* inLeft = input[0];
    const auto* inRight = numChannels > 1 ? input[1] : input[0];
    const auto* measuredRight = numChannels > 1 ? outRight : outLeft;
    for (int start = 0; start < n;)
    {
        // Up to the end of the step: measured first (the stage's output before the gain, so the
        // gain never feeds back into what decides it), then the gain, then a new target.
        const auto end = std::min (n, start + stepLength - stepPosition);
        // The filters' state in locals for the loop (as members it would go through memory on
        // every sample, and the recursion would wait for it).
        auto energy = stepEnergy;
        auto filter = weighting;
        auto measure = [&filter, &energy] (Lanes frame) noexcept
        {
            const auto weighted = filter.process (frame);
            energy = energy + weighted * weighted;
        };
        int i = start;
#if JUCE_USE_SSE_INTRINSICS
        // Four frames at a time, transposed from the four signals (built one value at a time, a
        // frame would wait for its own stores on every sample).
        for (; i + 4 <= end; i += 4)
        {
            auto a = _mm_loadu_ps (inLeft + i), b = _mm_loadu_ps (inRight + i);
            auto c = _mm_loadu_ps (outLeft + i), d = _mm_loadu_ps (measuredRight + i);
            _MM_TRANSPOSE4_PS (a, b, c, d);
            for (auto frame : { a, b, c, d })
                measure (Lanes::fromNative (frame));
        }
#endif
        for (; i < end; ++i)
            measure (lanes::quadOf (inLeft[i], inRight[i], outLeft[i], measuredRight[i]));
        stepEnergy = energy;
        weighting = filter;
        applyGain (outLeft + start, outRight != nullptr ? outRight + start : nullptr, end - start);
        stepPosition += end - start;
        start = end;
        if (stepPosition == stepLength)
        {
            endStep();
            // The rest of the chunk is in the next step, moving as the chunk was.
            movedThisStep = settingsMoving;
        }
    }
}

void AutoLevel::endStep() noexcept
{
    alignas (16) float energies[4];
    stepEnergy.copyToRawArray (energies);
    const auto stereo = channels > 1;
    const auto scale = weighting.gain() * weighting.gain() / stepLength;
    const Step step { ((double) energies[0] + (stereo ? (double) energies[1] : 0.0)) * scale,
                      ((double) energies[2] + (stereo ? (double) energies[3] : 0.0)) * scale };
    stepEnergy = Lanes::expand (0.0f);
    stepPosition = 0;

    // Settings on the move: only the newest steps count from here.
    if (movedThisStep && windowCount > movingWindowSteps - 1)
    {
        windowStart = (windowStart + windowCount - (movingWindowSteps - 1)) % windowSteps;
        windowCount = movingWindowSteps - 1;
    }
    movedThisStep = false;

    double input = 0.0, output = 0.0;
    for (int k = 0; k < windowCount; ++k)
    {
        const auto& s = window[(size_t) ((windowStart + k) % windowSteps)];
        input += s.input;
        output += s.output;
    }

    // The gate: a step too quiet to judge leaves the gain where it is. The relative gate's
    // reference is the input's recent loudness, every step above the absolute gate counting, so
    // that a quieter passage is judged once it has lasted.
    const auto absoluteGate = std::pow (10.0, ((double) absoluteGateLufs + 0.691) / 10.0);
    if (step.input <= absoluteGate)
        return;
    if (recentCount == windowSteps)
    {
        recentStart = (recentStart + 1) % windowSteps;
        --recentCount;
    }
    recentInput[(size_t) ((recentStart + recentCount) % windowSteps)] = step.input;
    ++recentCount;
    double recent = 0.0;
    for (int k = 0; k < recentCount; ++k)
        recent += recentInput[(size_t) ((recentStart + k) % windowSteps)];
    if (step.input < recent / recentCount * std::pow (10.0, (double) relativeGateLu / 10.0))
        return;

    if (windowCount == windowSteps)
    {
        const auto& oldest = window[(size_t) windowStart];
        input -= oldest.input;
        output -= oldest.output;
        windowStart = (windowStart + 1) % windowSteps;
        --windowCount;
    }
    window[(size_t) ((windowStart + windowCount) % windowSteps)] = step;
    ++windowCount;
    input += step.input;
    output += step.output;

    const auto maxGain = std::pow (10.0, (double) maxBoostDb / 20.0), minGain = std::pow (10.0, (double) maxCutDb / 20.0);
    const auto wanted = output > 0.0 ? std::sqrt (input / output) : maxGain;
    startGlide ((float) std::clamp (wanted, minGain, maxGain), stepLength);
}
} // namespace truko
