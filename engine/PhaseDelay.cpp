/*
 * Turns a delay in milliseconds into a bounded number of samples, glides towards it, and runs up
 * to two channels through an interpolating delay line, with prepare() setting the bound that later
 * calls clamp to.
 */
#include "engine/PhaseDelay.h"

#include "engine/RampedGain.h"

namespace truko
{
namespace
{
    // An infinite time gives 0, not the 6 ms limit, just as NaN does.
    float clampMs (float ms) { return std::isfinite (ms) ? juce::jlimit (0.0f, 6.0f, ms) : 0.0f; }
}

void PhaseDelay::prepare (const juce::dsp::ProcessSpec& spec, float delayMs)
{
    maxDelaySamples = maxDelayFor (spec.sampleRate);
    // At least two channels are allocated, whatever the host asks for.
    delayLine.prepare ((int) std::max (2u, spec.numChannels));

    const auto initial = std::max (0.0f, std::min (clampMs (delayMs) * 0.001f * (float) spec.sampleRate,
                                                   (float) maxDelaySamples));
    // The float constant lies just below 0.03, so 48000 Hz gives 1439 steps, not 1440.
    delayRamp.reset (rampSteps (spec.sampleRate, (double) 0.03f));
    delayRamp.setCurrentAndTargetValue (initial);
}

void PhaseDelay::setTarget (float delayMs, double sampleRate)
{
    // For example, 2 ms at 48000 Hz is 96 samples.
    auto target = (float) sampleRate * (clampMs (delayMs) * 0.001f);
    if (! std::isfinite (target))
        target = 0.0f;
    target = juce::jlimit (0.0f, (float) maxDelaySamples, target);
    if (target != delayRamp.getTargetValue())
        delayRamp.setTargetValue (target);
}

void PhaseDelay::process (juce::dsp::AudioBlock<float> block) noexcept
{
    const auto numSamples = (int) block.getNumSamples();
    // The ramp moves on by the whole block, but one delay value serves all its samples and both
    // channels.
    auto delay = delayRamp.nextAndSkip (numSamples);
    delay = juce::jlimit (0.0f, (float) maxDelaySamples, delay);
    delayLine.setDelay (juce::jlimit (0.0f, (float) capacity, delay));

    for (size_t ch = 0; ch < std::min<size_t> (block.getNumChannels(), 2); ++ch)
        delayLine.process ((int) ch, block.getChannelPointer (ch), numSamples);
}
} // namespace truko
