/*
 * Runs a mono or stereo block through one of two high-pass and low-pass pairs, with cutoffs and
 * on/off blends that move by ramps. prepare sets filters and ramps at rest, setTargets aims the
 * ramps, and beginChunk advances them, so it has to come before the chunk is processed. Processing
 * works on copies: filter states are taken into lanes, stepped and written back, either by
 * processPair or by a caller through the take and return methods. The pairs share the ramps and
 * enables, but each keeps its own filter states.
 */
#include "engine/FilterSection.h"

#include "engine/FilterMapping.h"
#include "engine/RampedGain.h"

namespace truko
{
namespace
{
    using FilterMapping::isHpfOn;
    using FilterMapping::isLpfOn;

    // No lower bound is needed here, since both callers ask isHpfOn first, which means at least 10
    // Hz. At a rate of 44100 the 20000 Hz cap decides; at 32000 it is 0.49 · 32000 = 15680 Hz.
    float hpfCutoffFor (float hz, double rate)
    {
        return std::min ({ std::round (hz), 20000.0f, FilterSection::cutoffLimit (rate) });
    }

    float lpfCutoffFor (float hz, double rate)
    {
        return std::min (std::max (std::round (hz), 10.0f), FilterSection::cutoffLimit (rate));
    }
}

void FilterSection::prepare (const juce::dsp::ProcessSpec& spec, float hpfHz, float lpfHz)
{
    sampleRate = spec.sampleRate;

    // A filter that is off starts at the far end of its range, 10 or 20000 Hz where the rate
    // allows, so when first turned on its cutoff glides in from there.
    const auto hpfCutoff = isHpfOn (hpfHz) ? hpfCutoffFor (hpfHz, sampleRate) : std::min (10.0f, cutoffLimit (sampleRate));
    const auto lpfCutoff = isLpfOn (lpfHz) ? lpfCutoffFor (lpfHz, sampleRate) : std::min (20000.0f, cutoffLimit (sampleRate));

    for (auto* pair : { &pre, &post })
    {
        // prepare must come first: it stores the sample rate that setCutoffFrequency computes its
        // coefficients from, and it clears the states.
        pair->highPass.prepare (sampleRate, TptFilter::Type::highpass, resonance);
        pair->lowPass.prepare (sampleRate, TptFilter::Type::lowpass, resonance);
        pair->highPass.setCutoffFrequency (hpfCutoff);
        pair->lowPass.setCutoffFrequency (lpfCutoff);
    }

    const auto cutoffSteps = rampSteps (sampleRate, (double) 0.03f);
    hpfCutoffRamp.jumpTo (cutoffSteps, hpfCutoff);
    lpfCutoffRamp.jumpTo (cutoffSteps, lpfCutoff);
    hpfEnableRamp.jumpTo (rampSteps (sampleRate, 0.04), isHpfOn (hpfHz) ? 1.0f : 0.0f);
    lpfEnableRamp.jumpTo (rampSteps (sampleRate, 0.02), isLpfOn (lpfHz) ? 1.0f : 0.0f);
    // Set here as well as in beginChunk, so passesUnchanged and takePair have matching values
    // before the first chunk.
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
    const auto hpfCutoff = hpfCutoffRamp.nextAndSkip (numSamples);
    const auto lpfCutoff = lpfCutoffRamp.nextAndSkip (numSamples);
    hpfEnable = hpfEnableRamp.nextAndSkip (numSamples);
    lpfEnable = lpfEnableRamp.nextAndSkip (numSamples);

    // During a placement crossfade both pairs get the cutoffs; otherwise only the active pair
    // does, and the idle one keeps what it had.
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

    // While a cutoff glides the filter follows in steps of 0.05 Hz, and takes the exact value
    // once it rests.
    auto& active = postActive ? post : pre;
    if (hpfCutoffRamp.calledForBy (hpfCutoff, lastHpfCutoff, 0.05f))
    {
        active.highPass.setCutoffFrequency (hpfCutoff);
        lastHpfCutoff = hpfCutoff;
    }
    if (lpfCutoffRamp.calledForBy (lpfCutoff, lastLpfCutoff, 0.05f))
    {
        active.lowPass.setCutoffFrequency (lpfCutoff);
        lastLpfCutoff = lpfCutoff;
    }
}

TptLanes FilterSection::takeStates (bool postPair) const noexcept
{
    const auto& pair = postPair ? post : pre;
    return TptLanes::of (pair.highPass.load (0), pair.highPass.load (1), pair.lowPass.load (0), pair.lowPass.load (1));
}

void FilterSection::returnStates (bool postPair, const TptLanes& states, int numChannels) noexcept
{
    auto& pair = postPair ? post : pre;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        // store copies back the two state values only, so the filter's coefficients stand. The
        // right channel's low-pass sits in lane 1 + 2 = 3; with one channel, the second channel's
        // stored state is left as it was.
        pair.highPass.store (ch, states.stateOf ((size_t) ch, pair.highPass.load (ch)));
        pair.lowPass.store (ch, states.stateOf ((size_t) ch + 2, pair.lowPass.load (ch)));
    }
}

FilterPairLanes FilterSection::takePair (bool postPair) const noexcept
{
    const auto& pair = postPair ? post : pre;
    const TptFilter::Kernel hp[2] = { pair.highPass.load (0), pair.highPass.load (1) };
    const TptFilter::Kernel lp[2] = { pair.lowPass.load (0), pair.lowPass.load (1) };
    return { TptLanes::of (hp[0], hp[1], hp[0], hp[1]), TptLanes::of (lp[0], lp[1], lp[0], lp[1]),
             Lanes::expand (hpfEnable), Lanes::expand (lpfEnable) };
}

void FilterSection::returnPair (bool postPair, const FilterPairLanes& filters, int numChannels) noexcept
{
    auto& pair = postPair ? post : pre;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        // Unlike returnStates, both filters read lane ch, as takePair gives each filter its own
        // set of lanes.
        pair.highPass.store (ch, filters.highPass.stateOf ((size_t) ch, pair.highPass.load (ch)));
        pair.lowPass.store (ch, filters.lowPass.stateOf ((size_t) ch, pair.lowPass.load (ch)));
    }
}

// The channels side by side in lanes 0 and 1 (lanes 2 and 3 repeat them).
void FilterSection::processPair (bool postPair, juce::dsp::AudioBlock<float> block) noexcept
{
    const auto numSamples = (int) block.getNumSamples();
    const auto numChannels = std::min ((int) block.getNumChannels(), 2);
    if (numChannels < 1)
        return;

    auto* left = block.getChannelPointer (0);
    // With one channel the right pointer repeats the left, so the pair load has something to read;
    // the write to right is skipped below.
    auto* right = numChannels > 1 ? block.getChannelPointer (1) : left;

    if (passesUnchanged())
    {
        // The signal passes unchanged, while the filters keep running on it, so turning one
        // on later starts from warm state. The outputs are not used.
        auto states = takeStates (postPair);
        // The low-pass lanes are stepped by highPass as well: the state update does not depend on
        // which output is read.
        for (int i = 0; i < numSamples; ++i)
            states.highPass (lanes::loadPair (left + i, right + i));
        returnStates (postPair, states, numChannels);
        return;
    }

    auto filters = takePair (postPair);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto y = filters.process (lanes::loadPair (left + i, right + i));
        left[i] = y.get (0);
        if (numChannels > 1)
            right[i] = y.get (1);
    }
    returnPair (postPair, filters, numChannels);
}
} // namespace truko
