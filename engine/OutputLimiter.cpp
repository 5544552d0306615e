#include "engine/OutputLimiter.h"

#include "engine/RampedGain.h"

namespace truko
{
namespace
{
    // The gain that brings |x| to the ceiling now, or a one-pole recovery towards 1.
    inline float nextGain (float peak, float previous, float release, float C) noexcept
    {
        const auto target = peak > C ? C / peak : 1.0f;
        if (target < previous)
            return target;

        // In single precision the recovery stalls a hair below its target once a step is
        // smaller than the float spacing (about 2e-4 below 1 at 48 kHz in Safe): finish it
        // there rather than hold that reduction for ever.
        const auto released = (1.0f - release) * target + release * previous;
        return (released == previous && previous < target) ? target : released;
    }

    float finiteGain (float g) { return std::isfinite (g) ? g : 1.0f; }
}

void OutputLimiter::prepare (const juce::dsp::ProcessSpec& spec, Mode mode, ChannelMode channelMode)
{
    limiterMode = mode;
    limiterReleaseCoeff = releaseCoefficient (limiterMode, spec.sampleRate);
    coefficientRate = spec.sampleRate;
    dualMonoActive = channelMode == ChannelMode::dualMono;

    const auto steps = rampSteps (spec.sampleRate, (double) 0.023f);
    enableRamp.jumpTo (steps, limiterMode != off ? 1.0f : 0.0f);
    releaseRamp.jumpTo (steps, limiterReleaseCoeff);
    dualMonoRamp.jumpTo (steps, dualMonoActive ? 1.0f : 0.0f);
    gainLinked = gainLeft = gainRight = 1.0f;
}

void OutputLimiter::setTargets (Mode mode, ChannelMode channelMode, int numChannels, double sampleRate)
{
    if (mode != limiterMode || sampleRate != coefficientRate)
    {
        limiterReleaseCoeff = releaseCoefficient (mode, sampleRate);
        coefficientRate = sampleRate;
    }
    limiterMode = mode;
    enableRamp.setTargetValue (limiterMode != off ? 1.0f : 0.0f);
    releaseRamp.setTargetValue (limiterReleaseCoeff);

    const bool dual = numChannels == 2 && channelMode == ChannelMode::dualMono;
    if (numChannels == 2 && dual != dualMonoActive)
    {
        // Carry the gains over, so the switch starts without a jump.
        gainLinked = finiteGain (gainLinked);
        gainLeft = finiteGain (gainLeft);
        gainRight = finiteGain (gainRight);
        if (dual)
            gainLeft = gainRight = gainLinked;
        else
            gainLinked = std::min (gainLeft, gainRight);
        dualMonoActive = dual;
    }
    dualMonoRamp.setTargetValue (dual ? 1.0f : 0.0f);
}

bool OutputLimiter::isRamping() const noexcept
{
    return enableRamp.isSmoothing() || releaseRamp.isSmoothing() || dualMonoRamp.isSmoothing();
}

bool OutputLimiter::isActive() const noexcept
{
    return enableRamp.getCurrentValue() > 1.0e-6f || enableRamp.getTargetValue() > 1.0e-6f;
}

void OutputLimiter::process (juce::dsp::AudioBlock<float> block) noexcept
{
    const auto n = (int) block.getNumSamples();
    if (block.getNumChannels() >= 2)
        processStereo (block.getChannelPointer (0), block.getChannelPointer (1), n);
    else if (block.getNumChannels() == 1)
        processMono (block.getChannelPointer (0), n);
}

void OutputLimiter::processStereo (float* left, float* right, int numSamples) noexcept
{
    if (! isRamping())
    {
        // Settled on one channel mode: the other mode's gains are not heard (their share is
        // exactly 0) and are replaced when the mode changes, so only the used ones run.
        if (dualMonoRamp.getTargetValue() == 0.0f)
            processStereoSettled<false> (left, right, numSamples);
        else
            processStereoSettled<true> (left, right, numSamples);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto en = enableRamp.getNextValue();
        const auto r = releaseRamp.getNextValue();
        const auto m = juce::jlimit (0.0f, 1.0f, dualMonoRamp.getNextValue());

        const auto L = left[i];
        const auto R = right[i];
        const auto absL = std::abs (L);
        const auto absR = std::abs (R);

        gainLinked = nextGain (std::max (absL, absR), gainLinked, r, C);
        gainLeft = nextGain (absL, gainLeft, r, C);
        gainRight = nextGain (absR, gainRight, r, C);

        const auto aL = juce::jlimit (-K, K, gainLinked * L);
        const auto aR = juce::jlimit (-K, K, gainLinked * R);
        const auto bL = juce::jlimit (-K, K, gainLeft * L);
        const auto bR = juce::jlimit (-K, K, gainRight * R);

        left[i] = L + en * ((1.0f - m) * aL + m * bL - L);
        right[i] = R + en * ((1.0f - m) * aR + m * bR - R);
    }
}

template <bool dual>
void OutputLimiter::processStereoSettled (float* left, float* right, int numSamples) noexcept
{
    const auto en = enableRamp.getTargetValue();
    const auto r = releaseRamp.getTargetValue();
    const auto m = dual ? 1.0f : 0.0f;
    const auto limit = K;
    const auto ceilingLevel = C;
    auto linked = gainLinked, gl = gainLeft, gr = gainRight;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto L = left[i];
        const auto R = right[i];
        float a, b;

        if constexpr (dual)
        {
            gl = nextGain (std::abs (L), gl, r, ceilingLevel);
            gr = nextGain (std::abs (R), gr, r, ceilingLevel);
            a = juce::jlimit (-limit, limit, gl * L);
            b = juce::jlimit (-limit, limit, gr * R);
        }
        else
        {
            linked = nextGain (std::max (std::abs (L), std::abs (R)), linked, r, ceilingLevel);
            a = juce::jlimit (-limit, limit, linked * L);
            b = juce::jlimit (-limit, limit, linked * R);
        }

        // The same blend as while ramping, with the unused share exactly 0.
        left[i] = L + en * ((1.0f - m) * (dual ? 0.0f : a) + m * (dual ? a : 0.0f) - L);
        right[i] = R + en * ((1.0f - m) * (dual ? 0.0f : b) + m * (dual ? b : 0.0f) - R);
    }

    gainLinked = linked;
    gainLeft = gl;
    gainRight = gr;
}

void OutputLimiter::processMono (float* data, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto en = enableRamp.getNextValue();
        const auto r = releaseRamp.getNextValue();
        const auto x = data[i];
        gainLeft = nextGain (std::abs (x), gainLeft, r, C);
        const auto y = juce::jlimit (-K, K, gainLeft * x);
        data[i] = x + en * (y - x);
    }

    // Channel mode means nothing in mono; keep its ramp moving so it settles on linked.
    dualMonoRamp.skip (numSamples);
}

void OutputLimiter::skip (int numSamples) noexcept
{
    enableRamp.skip (numSamples);
    releaseRamp.skip (numSamples);
    dualMonoRamp.skip (numSamples);
    gainLinked = gainLeft = gainRight = 1.0f;
}
} // namespace truko
