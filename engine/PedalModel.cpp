/*
 * Runs a block through one of two voicings, or through both while fading between them. Each block
 * first settles which voicings are heard, sets the drive target and, where needed, the drive
 * filters, then goes chunk by chunk through the shared work arrays. A chunk's ramp values are laid
 * out before any voicing runs, the voicings write interleaved frames, and the channels are
 * overwritten only at the end. prepare() must come first: until then reset() and the block
 * processing return without effect.
 */
#include "engine/PedalModel.h"

#include "engine/RampedGain.h"

namespace truko
{
PedalModel::PedalModel() = default;

void PedalModel::updateDriveFilters (float drive)
{
    // Written as a negation so that a NaN rate returns here too.
    if (! (sampleRate > 0.0f))
        return;

    trukoneVoicing.setDrive (drive);
    // Kept so that processBlock() can tell how far the drive has moved since the filters were last
    // set.
    lastCoefficientDrive = drive;
    ++coefficientUpdates;
}

void PedalModel::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto hostRate = (std::isfinite (spec.sampleRate) && spec.sampleRate > 0.0) ? spec.sampleRate : 44100.0;
    sampleRate = (float) hostRate;
    numChannelsPrepared = juce::jlimit (1, maxChannels, (int) spec.numChannels);

    const auto drive = juce::jlimit (0.0f, 10.0f, targetDrive);
    trukoVoicing.prepare (hostRate);
    trukoneVoicing.prepare (hostRate, drive);
    lastCoefficientDrive = drive;
    ++coefficientUpdates;

    // 30 ms in whole samples for both ramps: 48000 × 0.03 gives 1440 steps.
    const auto steps = rampSteps (sampleRate, 0.03);
    driveRamp.reset (steps);
    driveRamp.setCurrentAndTargetValue (drive);
    fadeRamp.reset (steps);
    fadeRamp.setCurrentAndTargetValue (1.0f);

    // All four agree, so processing starts on the chosen voicing without a fade.
    currentVoicing = fromVoicing = toVoicing = targetVoicing;
    crossfading = false;
    // Applies the factor and quality already in use again, now that both voicings have been
    // prepared for the new rate.
    setOversampling (trukoVoicing.factor(), resamplingQuality);
    prepared = true;
}

void PedalModel::setOversampling (int factor, ResamplingQuality quality) noexcept
{
    // Remembered because prepare() passes it back in.
    resamplingQuality = quality;
    trukoVoicing.setOversampling (factor, quality);
    trukoneVoicing.setOversampling (factor, quality);
    // The chain delays the dry path by one latency for both.
    jassert (trukoVoicing.latency() == trukoneVoicing.latency());
}

void PedalModel::reset()
{
    if (! prepared)
        return;

    // A fade in progress is dropped, not finished: the target voicing is current at once.
    currentVoicing = fromVoicing = toVoicing = targetVoicing;
    crossfading = false;
    fadeRamp.setCurrentAndTargetValue (1.0f);

    clearVoicing (truko);
    clearVoicing (trukone);

    // A drive that is not finite becomes 0 here, since clamping alone would let a NaN through.
    const auto drive = std::isfinite (targetDrive) ? juce::jlimit (0.0f, 10.0f, targetDrive) : 0.0f;
    driveRamp.setCurrentAndTargetValue (drive);
    updateDriveFilters (drive);
}

void PedalModel::clearVoicing (Voicing voicing)
{
    if (voicing == trukone)
        trukoneVoicing.reset();
    else
        trukoVoicing.reset();
}

void PedalModel::handleVoicingChange()
{
    // A second switch during a fade ends it at once, on whichever side it had reached.
    if (crossfading && targetVoicing != toVoicing)
    {
        // With the fade at 0.3 the old voicing becomes current, and if that is the new target no
        // further fade starts. At 0.7 the incoming voicing becomes current, and the test below
        // starts a full fade back from it.
        currentVoicing = fadeRamp.getCurrentValue() < 0.5f ? fromVoicing : toVoicing;
        crossfading = false;
    }

    if (! crossfading && targetVoicing != currentVoicing)
    {
        fromVoicing = currentVoicing;
        toVoicing = targetVoicing;
        // The ramp is put at 0 before it is aimed at 1, so every fade runs its full length
        // whatever value the last one left.
        fadeRamp.setCurrentAndTargetValue (0.0f);
        fadeRamp.setTargetValue (1.0f);
        crossfading = true;
        // Only the incoming voicing is cleared, so it starts without leftovers from its last use.
        // The outgoing one is still sounding and keeps its state.
        clearVoicing (toVoicing);
    }
}

// Picks the loop compiled for this voicing and hook. The stepping of `alongside` takes precedence
// over the output filters, and only TRUKONE has a form that runs those inside.
template <bool varying>
void PedalModel::runVoicing (Voicing voicing, const VoicingChunk& in, float* out) noexcept
{
    using Hook = VoicingHook;
    if (in.alongside != nullptr)
        voicing == trukone ? trukoneVoicing.run<varying, Hook::stepOnInput> (in, controls, out)
                           : trukoVoicing.run<varying, Hook::stepOnInput> (in, controls, out);
    else if (in.outputFilters != nullptr && voicing == trukone)
        trukoneVoicing.run<varying, Hook::filterOutput> (in, controls, out);
    else
        voicing == trukone ? trukoneVoicing.run<varying, Hook::none> (in, controls, out)
                           : trukoVoicing.run<varying, Hook::none> (in, controls, out);
}

void PedalModel::runVoicing (Voicing voicing, const VoicingChunk& in, float* out, bool varying) noexcept
{
    varying ? runVoicing<true> (voicing, in, out) : runVoicing<false> (voicing, in, out);
}

// The drive and fade ramps advance once per sample, shared by the channels: their values
// are laid out first, then the voicings run.
void PedalModel::processChunk (float* const* channels, int numChannels, int n, TptLanes* alongside,
                               FilterPairLanes* outputFilters)
{
    // Read before the ramp is filled, because filling may bring it to rest while this chunk still
    // holds moving values.
    const bool varying = driveRamp.isSmoothing();
    if (varying)
    {
        driveRamp.fill (driveValues.data(), n);
        controls.setAll (driveValues.data(), n);
    }
    else
    {
        // A resting drive needs a single set of controls, in entry 0, instead of one per sample.
        controls.set (0, DriveControls::forDrive (driveRamp.getNextValue()));
    }

    // For mono the second input points at the first channel, so both lanes have valid samples to
    // read, while `right` stays null for the output.
    VoicingChunk in { channels[0], numChannels > 1 ? channels[1] : channels[0], numChannels, n, alongside, nullptr };
    auto* right = numChannels > 1 ? channels[1] : nullptr;

    if (! crossfading)
    {
        // TRUKONE filters its output in its last loop; TRUKO has none, so a pass follows.
        const auto filteredInside = outputFilters != nullptr && currentVoicing == trukone;
        // The output filters carry state, so they must run once per chunk: either inside the
        // voicing's loop or in the pass after it, never both.
        in.outputFilters = filteredInside ? outputFilters : nullptr;
        runVoicing (currentVoicing, in, frames.data(), varying);
        if (outputFilters != nullptr && ! filteredInside)
            filterFrames (*outputFilters, n);
        deinterleave (frames.data(), channels[0], right, n);
        return;
    }

    fadeRamp.fill (fadeValues.data(), n);

    // Both voicings read the same untouched input, since each writes to its own frame array.
    // `outputFilters` stays null in `in`, as the filters belong on the mix.
    runVoicing (fromVoicing, in, frames.data(), varying);
    in.alongside = nullptr;   // stepped once
    runVoicing (toVoicing, in, toFrames.data(), varying);
    for (int i = 0; i < 2 * n; ++i)
    {
        // Frames are interleaved, so entries 6 and 7 share fade value 3 and both channels fade
        // together. From 0.2 towards 0.6 at a fade of 0.25 gives 0.3.
        const auto from = frames[(size_t) i];
        frames[(size_t) i] = from + fadeValues[(size_t) i / 2] * (toFrames[(size_t) i] - from);
    }
    if (outputFilters != nullptr)
        filterFrames (*outputFilters, n);
    deinterleave (frames.data(), channels[0], right, n);
}

void PedalModel::filterFrames (FilterPairLanes& filters, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        lanes::storeFrame (frames.data() + 2 * i, filters.process (lanes::loadFrame (frames.data() + 2 * i)));
}

void PedalModel::process (juce::dsp::AudioBlock<float> block) { processBlock (block, nullptr, nullptr); }

bool PedalModel::runsFiltersInItsLoops (const juce::dsp::AudioBlock<float>& block) const noexcept
{
    // With one channel prepared, a mono block passes and a stereo block does not, because its
    // second channel would be left out.
    return prepared && numChannelsPrepared >= std::min ((int) block.getNumChannels(), maxChannels);
}

void PedalModel::process (juce::dsp::AudioBlock<float> block, TptLanes& alongside) { processBlock (block, &alongside, nullptr); }

void PedalModel::process (juce::dsp::AudioBlock<float> block, FilterPairLanes& outputFilters)
{
    processBlock (block, nullptr, &outputFilters);
}

void PedalModel::processBlock (juce::dsp::AudioBlock<float> block, TptLanes* alongside, FilterPairLanes* outputFilters)
{
    const auto numSamples = (int) block.getNumSamples();
    const auto numChannels = std::min ({ numChannelsPrepared, (int) block.getNumChannels(), maxChannels });
    // Other stages' filters ride along only on shapes this stage runs whole (see runWetPath).
    jassert ((alongside == nullptr && outputFilters == nullptr) || runsFiltersInItsLoops (block));
    if (! prepared || numSamples < 1 || numChannels < 1)
        return;

    // Comes before the test for TRUKONE below, which relies on the fade state it leaves.
    handleVoicingChange();
    driveRamp.setTargetValue (targetDrive);

    // TRUKONE's filters are left alone while it is not heard. They catch up in the block that
    // switches to it, before its first sample is run.
    const bool trukoneInUse = targetVoicing == trukone
                              || (crossfading && (fromVoicing == trukone || toVoicing == trukone));
    // While the drive moves the filters follow in steps of 0.01, and take its exact value once
    // it rests.
    const auto drive = driveRamp.getCurrentValue();
    if (trukoneInUse && driveRamp.calledForBy (drive, lastCoefficientDrive, 0.01f))
        updateDriveFilters (drive);

    // The work arrays hold `blockLength` samples per channel, so longer blocks are split; the last
    // chunk may be shorter.
    for (int start = 0; start < numSamples; start += blockLength)
    {
        const auto n = std::min (blockLength, numSamples - start);
        float* channels[maxChannels] = { block.getChannelPointer (0) + start,
                                         numChannels > 1 ? block.getChannelPointer (1) + start : nullptr };
        processChunk (channels, numChannels, n, alongside, outputFilters);
    }

    // Checked once per block, so both voicings run to the end of the block in which the fade
    // completes. A fade of 1440 steps in blocks of 512 is closed after the third.
    if (crossfading && ! fadeRamp.isSmoothing())
    {
        currentVoicing = toVoicing;
        crossfading = false;
        fadeRamp.setCurrentAndTargetValue (1.0f);
    }
}
} // namespace truko
