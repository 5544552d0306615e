/*
 * Runs the audio of one plug-in instance in chunks: each chunk is split into a delayed dry copy
 * and a wet signal worked on in place, and the two are mixed at the end. The wet signal passes
 * input gain, the filter and pedal stage, auto level, level and output gain, limiter, phase delay,
 * polarity and padding, in that order. prepare() comes first; then setOversampling() and
 * setTargets() only store wishes and ramp targets, which process() moves towards. The scratch
 * buffers and value arrays hold one chunk's data, so each must be filled before a later step of
 * the same chunk reads it.
 */
#include "engine/SignalChain.h"

namespace truko
{
namespace
{
    using Block = juce::dsp::AudioBlock<float>;

    void prepareGain (RampedGain& gain, double sampleRate, float target)
    {
        gain.reset (sampleRate);
        gain.setRampSeconds (SignalChain::rampSeconds);
        gain.setTarget (target);
    }

    // Both pedals get the same targets even though usually one is heard, so the other already has
    // the current drive and voicing when a placement change fades it in.
    void setPedalTargets (PedalModel& pedal, const ChainParameters& p)
    {
        pedal.targetDrive = p.drive;
        pedal.targetVoicing = p.voicing;
    }

    // A view, not a copy: whatever is written to the block lands in the buffer itself, from sample
    // start onwards.
    Block channelBlock (juce::AudioBuffer<float>& buffer, int numChannels, int start, int numSamples)
    {
        return Block (buffer.getArrayOfWritePointers(), (size_t) numChannels, (size_t) start, (size_t) numSamples);
    }
}

void runWetPath (FilterSection& filters, PedalModel& pedal, juce::dsp::AudioBlock<float> block, bool post)
{
    const auto channels = (int) std::min<size_t> (block.getNumChannels(), 2);
    const bool ridesAlong = pedal.runsFiltersInItsLoops (block);
    // Riding in the pedal's loop has opposite conditions in the two placements. After the pedal,
    // filters that change the signal can ride, as they work on its output. Before it, only filters
    // that pass the signal unchanged can, because the voicings step them on the input and drop the
    // result.
    if (post)
    {
        if (ridesAlong && ! filters.passesUnchanged())
        {
            // The filters run inside the pedal's last loop, where the two recurrences overlap.
            auto pair = filters.takePair (true);
            pedal.process (block, pair);
            filters.returnPair (true, pair, channels);
            return;
        }
        pedal.process (block);
        filters.processPost (block);
        return;
    }

    if (ridesAlong && filters.passesUnchanged())
    {
        // The off filters still step (so that one switched on starts warm), inside the
        // pedal's own loop.
        auto states = filters.takeStates (false);
        pedal.process (block, states);
        filters.returnStates (false, states, channels);
        return;
    }
    // Filters that shape the pedal's input have to finish the whole block before the pedal reads
    // it.
    filters.processPre (block);
    pedal.process (block);
}

void SignalChain::prepare (const juce::dsp::ProcessSpec& spec, const ChainParameters& p, const OversamplingSetup& setup)
{
    const auto sampleRate = spec.sampleRate;
    // Caps the chunk length in chunkSize(); while it is still 0, no cap applies.
    maxBlockSize = (int) spec.maximumBlockSize;

    for (auto* pedal : { &pedalPre, &pedalPost })
    {
        pedal->prepare (spec);
        setPedalTargets (*pedal, p);
        pedal->reset();
    }

    // Two channels of maxChunk samples suffice for a host block of any length, since process()
    // never handles more at a time. Sizing them here keeps allocation out of the audio calls.
    for (auto* buffer : { &dryBuffer, &prePathBuffer, &postPathBuffer, &stageInput })
        buffer->setSize (2, maxChunk, false, true, false);
    placementValues.fill (0.0f);

    using namespace ParameterSanitising;
    prepareGain (inputGainRamp, sampleRate, gainDbToLinear (p.inputGainDb));
    prepareGain (levelRamp, sampleRate, gainDbToLinear (p.levelDb));
    prepareGain (outputGainRamp, sampleRate, gainDbToLinear (p.outputGainDb));
    prepareGain (polarityRamp, sampleRate, p.polarityFlip ? -1.0f : 1.0f);

    const auto steps = rampSteps (sampleRate, rampSeconds);
    // Jumping, not gliding, lets the first block begin at the given settings: a chain prepared in
    // bypass starts with a wet share of 0.
    mixRamp.jumpTo (steps, p.mix);
    wetActiveRamp.jumpTo (steps, p.bypass ? 0.0f : 1.0f);
    placementRamp.jumpTo (steps, p.postPlacement ? 1.0f : 0.0f);
    // Has to agree with the placement ramp's start, or the first setPlacementTarget() would take
    // an unchanged placement for a new one and clear its path.
    postPlacementActive = p.postPlacement;

    filters.prepare (spec, p.hpfHz, p.lpfHz);
    autoLevel.prepare (sampleRate);
    autoLevel.setEnabled (p.autoLevel);
    limiter.prepare (spec, p.limiterMode, p.channelMode);
    phaseDelay.prepare (spec, p.delayMs);

    // A dip of 10 ms each way around a new oversampling setup.
    switchGain.jumpTo (rampSteps (sampleRate, 0.01), 1.0f);
    // Applied directly, without a dip, and after the pedals are prepared, because the voicings set
    // up their resampling from the host rate stored in prepare().
    applyOversampling (setup);
}

// Splits the total latency so that wet and dry arrive together. With 64 asked for and a pedal that
// takes 40, the dry path is delayed by 64 and the wet path padded by 64 - 40 = 24. With 0 asked
// for, the total becomes 40 and the padding 0; the maximum keeps the padding from going negative.
// Both pedals get the same setup, so the latency of one stands for both.
void SignalChain::applyOversampling (const OversamplingSetup& setup) noexcept
{
    for (auto* pedal : { &pedalPre, &pedalPost })
        pedal->setOversampling (setup.factor, setup.quality);
    const auto pedalLatency = pedalPre.latency();
    // Kept as requested, while the running setup below records the pedal's own factor and the
    // raised latency. setOversampling() compares requests with requests, so a difference between
    // the two does not start another dip.
    pendingOversampling = setup;
    oversampling = { pedalPre.oversamplingFactor(), setup.quality, std::max (setup.latency, pedalLatency) };
    dryDelay.setDelay (oversampling.latency);
    wetPadding.setDelay (oversampling.latency - pedalLatency);
}

void SignalChain::setOversampling (const OversamplingSetup& setup) noexcept
{
    // Compared with the waiting setup, not the running one, so repeating the same request in every
    // block of a dip changes nothing. A different request during a dip replaces the waiting one.
    if (setup == pendingOversampling)
        return;
    pendingOversampling = setup;
    // Down to silence first; the new setup comes in at the bottom of the dip. Whether the dry
    // path dips too is settled when the dip starts (a host changes both choices in one block).
    if (! switchGain.isSmoothing() && switchGain.getCurrentValue() == 1.0f)
        dipWhole = std::max (setup.latency, 0) != oversampling.latency;
    switchGain.setTargetValue (0.0f);
}

// Needs this chunk's delayed dry signal in dryBuffer and must run before mixWithDry(). With dry
// 0.2, wet 0.6 and a switch value of 0.5, the wet sample becomes 0.2 + 0.5 * 0.4 = 0.4; at 0 it
// equals the dry one, so any mix then gives the dry signal.
void SignalChain::applyWetDip (Block chunk, int n) noexcept
{
    // The wet signal towards the dry one: with the mix after it, only the wet share dips.
    switchGain.fill (switchValues.data(), n);
    for (size_t ch = 0; ch < chunk.getNumChannels(); ++ch)
    {
        auto* wet = chunk.getChannelPointer (ch);
        const auto* dry = dryBuffer.getReadPointer ((int) ch);
        for (int i = 0; i < n; ++i)
            wet[i] = dry[i] + switchValues[(size_t) i] * (wet[i] - dry[i]);
    }
}

void SignalChain::dipForSwitch (Block chunk, int n) noexcept
{
    // Only a whole dip advances the ramp here. In a wet-only dip applyWetDip() has already done so
    // for this chunk, and a second fill would run the dip at double speed.
    if (dipWhole)
    {
        switchGain.fill (switchValues.data(), n);
        for (size_t ch = 0; ch < chunk.getNumChannels(); ++ch)
        {
            auto* out = chunk.getChannelPointer (ch);
            for (int i = 0; i < n; ++i)
                out[i] *= switchValues[(size_t) i];
        }
    }
    // Checked after the chunk's samples are written, so the new setup is first heard in the next
    // chunk, rising from 0. A ramp of 480 steps in chunks of 128 ends 96 samples into the fourth
    // chunk, and the remaining 32 stay at 0.
    if (! switchGain.isSmoothing() && switchGain.getCurrentValue() == 0.0f)
    {
        applyOversampling (pendingOversampling);
        switchGain.setTargetValue (1.0f);
    }
    if (! switchGain.isSmoothing() && switchGain.getCurrentValue() == 1.0f)
        dipWhole = false;
}

// Only the dry delay line advances; the ramps and the wet path stand still. 300 samples go through
// as 128, 128 and 44.
void SignalChain::processBypassed (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += maxChunk)
        for (int ch = 0; ch < numChannels; ++ch)
            dryDelay.process (ch, buffer.getWritePointer (ch) + start, std::min (maxChunk, numSamples - start));
}

void SignalChain::setTargets (const ChainParameters& p, int numChannels, double sampleRate)
{
    using namespace ParameterSanitising;

    mixRamp.setTargetValue (p.mix);
    // Bypass only fades the wet share: the wet path keeps running underneath, so its state is
    // current when bypass is released.
    wetActiveRamp.setTargetValue (p.bypass ? 0.0f : 1.0f);
    limiter.setTargets (p.limiterMode, p.channelMode, numChannels, sampleRate);
    setPlacementTarget (p.postPlacement);
    filters.setTargets (p.hpfHz, p.lpfHz, sampleRate);
    // A flip glides from 1 to -1 through 0, so the waveform does not jump.
    polarityRamp.setTarget (p.polarityFlip ? -1.0f : 1.0f);
    phaseDelay.setTarget (p.delayMs, sampleRate);
    setPedalTargets (pedalPre, p);
    setPedalTargets (pedalPost, p);
    inputGainRamp.setTargetFrom (p.inputGainDb, gainDbToLinear);
    outputGainRamp.setTargetFrom (p.outputGainDb, gainDbToLinear);
    levelRamp.setTargetFrom (p.levelDb, gainDbToLinear);
    autoLevel.setEnabled (p.autoLevel);
}

bool SignalChain::pedalStageIsMoving() const noexcept
{
    // What changes the stage's sound: its input level, filters, placement, drive and voicing,
    // and a new oversampling setup.
    return inputGainRamp.isRamping() || filters.isRamping() || placementRamp.isSmoothing() || pedalPre.isSettling()
           || pedalPost.isSettling() || switchGain.isSmoothing() || switchGain.getTargetValue() != 1.0f;
}

void SignalChain::setPlacementTarget (bool post)
{
    // Called for every block, so clearing must happen on a change only. Outside a crossfade just
    // one path runs, and the other holds whatever state it had when it last ran.
    if (post != postPlacementActive)
    {
        // The path being faded in starts from clean state.
        if (post)
        {
            filters.clearPost();
            pedalPost.reset();
        }
        else
        {
            filters.clearPre();
            pedalPre.reset();
        }
        postPlacementActive = post;
    }
    placementRamp.setTargetValue (post ? 1.0f : 0.0f);
}

// Read once per process() call, so a ramp that ends midway keeps the short chunks until the next
// call. Gain ramps do not shorten the chunk. A prepared maximum of 16 gives chunks of 16 in either
// case.
int SignalChain::chunkSize() const noexcept
{
    const bool anyChunkRampMoving = mixRamp.isSmoothing() || wetActiveRamp.isSmoothing()
                                    || placementRamp.isSmoothing() || filters.isRamping()
                                    || phaseDelay.isRamping() || limiter.isRamping();
    const auto size = anyChunkRampMoving ? rampingChunk : maxChunk;
    return maxBlockSize > 0 ? std::min (size, maxBlockSize) : size;
}

void SignalChain::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    const auto chunk = chunkSize();
    const auto limiterActive = limiter.isActive();

    for (int start = 0; start < numSamples; start += chunk)
    {
        const auto n = std::min (chunk, numSamples - start);
        auto block = channelBlock (buffer, numChannels, start, n);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            // Taken before the input gain, because everything after it overwrites the buffer in
            // place.
            dryBuffer.copyFrom (ch, 0, buffer, ch, start, n);
            dryDelay.process (ch, dryBuffer.getWritePointer (ch), n);
        }

        // Remembered before the ramp advances: the fill may finish the fade within this chunk,
        // whose samples still need both paths and the values laid out.
        const auto crossfading = placementRamp.isSmoothing();
        float placement;
        if (crossfading)
        {
            placementRamp.fill (placementValues.data(), n);
            placement = placementValues[0];
        }
        else
        {
            placementRamp.skip (n);
            placement = placementRamp.getCurrentValue();
        }
        const auto post = placement > 0.5f;

        // The per-sample values of every moving ramp of the chunk, laid out side by side.
        RampGroup ramps;
        for (auto* gain : { &inputGainRamp, &levelRamp, &outputGainRamp, &polarityRamp })
            gain->layOut (ramps);
        // If either ramp moves, both are laid out, since the wet share is their product. The
        // answer is kept because the fill advances both ramps; asking again later could send
        // mixWithDry() to its steady branch, which would skip them a second time.
        const auto mixRamping = mixRamp.isSmoothing() || wetActiveRamp.isSmoothing();
        if (mixRamping)
        {
            ramps.add (mixRamp, wetShare.data());
            ramps.add (wetActiveRamp, activeValues.data());
        }
        ramps.fill (n);

        filters.beginChunk (n, crossfading, post);
        inputGainRamp.applyLaidOut (block);
        const auto levelling = autoLevel.isActive();
        // Asked before the paths run and again afterwards, so a pedal that settles within the
        // chunk still counts as moving for it.
        const auto stageWasMoving = levelling && pedalStageIsMoving();
        if (levelling)
            for (int ch = 0; ch < numChannels; ++ch)
                stageInput.copyFrom (ch, 0, block.getChannelPointer ((size_t) ch), n);
        processPaths (block, crossfading, post, n);
        if (levelling)
        {
            // With one channel the index is 0, so both pointers name the same channel.
            float* stageOutput[2] = { block.getChannelPointer (0), block.getChannelPointer ((size_t) (numChannels - 1)) };
            autoLevel.process (stageInput.getArrayOfReadPointers(), stageOutput, numChannels, n,
                               stageWasMoving || pedalStageIsMoving());
        }
        levelRamp.applyLaidOut (block);
        outputGainRamp.applyLaidOut (block);

        if (limiterActive)
            limiter.process (block);
        else
            limiter.skip (n);

        phaseDelay.process (block);
        polarityRamp.applyLaidOut (block);
        for (int ch = 0; ch < numChannels; ++ch)
            wetPadding.process (ch, block.getChannelPointer ((size_t) ch), n);
        const auto switching = switchGain.isSmoothing() || switchGain.getTargetValue() != 1.0f;
        if (switching && ! dipWhole)
            applyWetDip (block, n);
        mixWithDry (block, n, mixRamping);
        if (switching)
            dipForSwitch (block, n);
    }
}

void SignalChain::processPaths (Block chunk, bool crossfading, bool post, int n)
{
    if (! crossfading)
    {
        runWetPath (filters, post ? pedalPost : pedalPre, chunk, post);
        return;
    }

    const auto numChannels = (int) chunk.getNumChannels();
    auto pre = channelBlock (prePathBuffer, numChannels, 0, n);
    auto postPath = channelBlock (postPathBuffer, numChannels, 0, n);
    pre.copyFrom (chunk);
    postPath.copyFrom (chunk);

    runWetPath (filters, pedalPre, pre, false);
    runWetPath (filters, pedalPost, postPath, true);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* out = chunk.getChannelPointer ((size_t) ch);
        const auto* a = pre.getChannelPointer ((size_t) ch);
        const auto* b = postPath.getChannelPointer ((size_t) ch);
        for (int i = 0; i < n; ++i)
            out[i] = a[i] + placementValues[(size_t) i] * (b[i] - a[i]);
    }
}

void SignalChain::mixWithDry (Block chunk, int n, bool mixLaidOut)
{
    const auto numChannels = (int) chunk.getNumChannels();

    if (mixLaidOut)
    {
        // wetShare holds the mix ramp's values and activeValues the bypass fade's.
        const auto zero = Lanes::expand (0.0f), one = Lanes::expand (1.0f);
        // Each factor is limited as well as the product, so two values out of range cannot cancel
        // into a plausible share. A mix of 0.5 halfway through the bypass fade gives 0.25.
        auto share = [&] (Lanes mix, Lanes active)
        {
            return lanes::limit (zero, one, lanes::limit (zero, one, mix) * lanes::limit (zero, one, active));
        };
        // Whole fours: the arrays have room past n (maxChunk is a multiple of four), and
        // nothing there is read.
        for (int k = 0; k < n; k += 4)
            lanes::storeUnaligned (wetShare.data() + k, share (lanes::loadUnaligned (wetShare.data() + k),
                                                               lanes::loadUnaligned (activeValues.data() + k)));
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* out = chunk.getChannelPointer ((size_t) ch);
            const auto* dry = dryBuffer.getReadPointer (ch);
            for (int i = 0; i < n; ++i)
                out[i] = dry[i] + wetShare[(size_t) i] * (out[i] - dry[i]);
        }
        return;
    }

    // Neither ramp is moving here, so one share serves the whole chunk. In full bypass it is 0 and
    // the output is the delayed dry signal.
    mixRamp.skip (n);
    wetActiveRamp.skip (n);
    const auto g = juce::jlimit (0.0f, 1.0f, wetActiveRamp.getCurrentValue() * mixRamp.getCurrentValue());

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* out = chunk.getChannelPointer ((size_t) ch);
        const auto* dry = dryBuffer.getReadPointer (ch);
        for (int i = 0; i < n; ++i)
            out[i] = dry[i] + g * (out[i] - dry[i]);
    }
}
} // namespace truko
