#include "engine/FilterSection.h"

#include "engine/FilterMapping.h"
#include "engine/RampedGain.h"

namespace truko
{
namespace
{
    using FilterMapping::isHpfOn;
    using FilterMapping::isLpfOn;

    float hpfCutoffFor (float hz, double rate)
    {
        return std::min ({ std::round (hz), 20000.0f, FilterSection::cutoffLimit (rate) });
    }

    float lpfCutoffFor (float hz, double rate)
    {
        return std::min (std::max (std::round (hz), 10.0f), FilterSection::cutoffLimit (rate));
    }

    float nextAndSkip (juce::SmoothedValue<float>& ramp, int numSamples)
    {
        const auto value = ramp.getNextValue();
        if (numSamples >= 2)
            ramp.skip (numSamples - 1);
        return value;
    }

    void jumpTo (juce::SmoothedValue<float>& ramp, int steps, float value)
    {
        ramp.reset (steps);
        ramp.setCurrentAndTargetValue (value);
    }
}

void FilterSection::prepare (const juce::dsp::ProcessSpec& spec, float hpfHz, float lpfHz)
{
    sampleRate = spec.sampleRate;

    const auto hpfCutoff = isHpfOn (hpfHz) ? hpfCutoffFor (hpfHz, sampleRate) : std::min (10.0f, cutoffLimit (sampleRate));
    const auto lpfCutoff = isLpfOn (lpfHz) ? lpfCutoffFor (lpfHz, sampleRate) : std::min (20000.0f, cutoffLimit (sampleRate));

    for (auto* pair : { &pre, &post })
    {
        pair->highPass.prepare (sampleRate, TptFilter::Type::highpass, resonance);
        pair->lowPass.prepare (sampleRate, TptFilter::Type::lowpass, resonance);
        pair->highPass.setCutoffFrequency (hpfCutoff);
        pair->lowPass.setCutoffFrequency (lpfCutoff);
    }

    const auto cutoffSteps = rampSteps (sampleRate, (double) 0.03f);
    jumpTo (hpfCutoffRamp, cutoffSteps, hpfCutoff);
    jumpTo (lpfCutoffRamp, cutoffSteps, lpfCutoff);
    jumpTo (hpfEnableRamp, rampSteps (sampleRate, 0.04), isHpfOn (hpfHz) ? 1.0f : 0.0f);
    jumpTo (lpfEnableRamp, rampSteps (sampleRate, 0.02), isLpfOn (lpfHz) ? 1.0f : 0.0f);
    hpfEnable = hpfEnableRamp.getCurrentValue();
    lpfEnable = lpfEnableRamp.getCurrentValue();
    lastHpfCutoff = hpfCutoff;
    lastLpfCutoff = lpfCutoff;
}

void FilterSection::setTargets (float hpfHz, float lpfHz, double rate)
{
    // An off filter keeps its cutoff target, so turning it on again glides from there.
    if (isHpfOn (hpfHz))
        hpfCutoffRamp.setTargetValue (hpfCutoffFor (hpfHz, rate));
    hpfEnableRamp.setTargetValue (isHpfOn (hpfHz) ? 1.0f : 0.0f);

    if (isLpfOn (lpfHz))
        lpfCutoffRamp.setTargetValue (lpfCutoffFor (lpfHz, rate));
    lpfEnableRamp.setTargetValue (isLpfOn (lpfHz) ? 1.0f : 0.0f);
}

bool FilterSection::isRamping() const noexcept
{
    return hpfCutoffRamp.isSmoothing() || lpfCutoffRamp.isSmoothing()
           || hpfEnableRamp.isSmoothing() || lpfEnableRamp.isSmoothing();
}

void FilterSection::beginChunk (int numSamples, bool placementCrossfading, bool postActive)
{
    const auto hpfCutoff = nextAndSkip (hpfCutoffRamp, numSamples);
    const auto lpfCutoff = nextAndSkip (lpfCutoffRamp, numSamples);
    hpfEnable = nextAndSkip (hpfEnableRamp, numSamples);
    lpfEnable = nextAndSkip (lpfEnableRamp, numSamples);

    if (placementCrossfading)
    {
        for (auto* pair : { &pre, &post })
        {
            pair->highPass.setCutoffFrequency (hpfCutoff);
            pair->lowPass.setCutoffFrequency (lpfCutoff);
        }
        lastHpfCutoff = hpfCutoff;
        lastLpfCutoff = lpfCutoff;
        return;
    }

    auto& active = postActive ? post : pre;
    if (std::abs (hpfCutoff - lastHpfCutoff) > 0.05f)
    {
        active.highPass.setCutoffFrequency (hpfCutoff);
        lastHpfCutoff = hpfCutoff;
    }
    if (std::abs (lpfCutoff - lastLpfCutoff) > 0.05f)
    {
        active.lowPass.setCutoffFrequency (lpfCutoff);
        lastLpfCutoff = lpfCutoff;
    }
}

void FilterSection::processPair (Pair& pair, juce::dsp::AudioBlock<float> block) noexcept
{
    const auto numSamples = (int) block.getNumSamples();
    const auto numChannels = std::min ((int) block.getNumChannels(), 2);
    const auto eh = hpfEnable;
    const auto el = lpfEnable;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* data = block.getChannelPointer ((size_t) ch);
        auto hp = pair.highPass.load (ch);
        auto lp = pair.lowPass.load (ch);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = data[i];
            const auto x1 = x + eh * (hp.process (x) - x);
            data[i] = x1 + el * (lp.process (x1) - x1);
        }
        pair.highPass.store (ch, hp);
        pair.lowPass.store (ch, lp);
    }
}
} // namespace truko
