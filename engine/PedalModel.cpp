#include "engine/PedalModel.h"

#include "engine/RampedGain.h"

namespace truko
{
namespace
{
    using Array = juce::dsp::IIR::ArrayCoefficients<float>;

    float dbToFactor (float db) { return std::pow (10.0f, db / 20.0f); }
    float driveShare (float drive) { return juce::jlimit (0.0f, 1.0f, drive / 10.0f); }
}

PedalModel::PedalModel()
{
    // Every set starts as a pass-through biquad; prepare() gives them their real values, and
    // later updates overwrite them in place (no allocation on the audio thread).
    for (auto* pair : { &rumbleCut, &lowBump, &lowShelf, &midPeak, &presencePeak, &airPeak })
        pair->coefficients = new Coefficients (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}

Biquad PedalModel::FilterPair::load (int channel) const noexcept
{
    const auto* c = coefficients->getRawCoefficients();
    const auto& s = state[(size_t) channel];
    return { c[0], c[1], c[2], c[3], c[4], s[0], s[1] };
}

void PedalModel::FilterPair::store (int channel, const Biquad& b) noexcept
{
    state[(size_t) channel] = { b.s1, b.s2 };
}

void PedalModel::makeCoefficients (float drive)
{
    const double rate = sampleRate;
    *rumbleCut.coefficients = Array::makeHighPass (rate, 15.0f, 1.0f);
    *lowBump.coefficients = Array::makePeakFilter (rate, 45.0f, 0.1f, std::pow (10.0f, 0.25f));
    *midPeak.coefficients = Array::makePeakFilter (rate, 1500.0f, 0.707f, std::pow (10.0f, 0.1f));
    updateDriveFilters (drive);
}

void PedalModel::updateDriveFilters (float drive)
{
    if (! (sampleRate > 0.0f))
        return;

    const double rate = sampleRate;
    const auto d = driveShare (drive);
    *airPeak.coefficients = Array::makePeakFilter (rate, 5000.0f, 0.3f, dbToFactor (3.0f * d));
    *presencePeak.coefficients = Array::makePeakFilter (rate, 5000.0f, 0.707f, dbToFactor (3.0f * d + 2.0f));
    *lowShelf.coefficients = Array::makeLowShelf (rate, 90.0f, 0.3f, dbToFactor (6.0f * d));
    lastCoefficientDrive = drive;
    ++coefficientUpdates;
}

void PedalModel::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (std::isfinite (spec.sampleRate) && spec.sampleRate > 0.0) ? (float) spec.sampleRate : 44100.0f;
    numChannelsPrepared = juce::jlimit (1, maxChannels, (int) spec.numChannels);

    const auto drive = juce::jlimit (0.0f, 10.0f, targetDrive);
    makeCoefficients (drive);

    trukoneTrim = std::pow (10.0f, 0.025f);
    trukoTrim = std::pow (10.0f, -0.25f);

    const auto steps = rampSteps (sampleRate, 0.03);
    driveRamp.reset (steps);
    driveRamp.setCurrentAndTargetValue (drive);
    fadeRamp.reset (steps);
    fadeRamp.setCurrentAndTargetValue (1.0f);

    currentVoicing = fromVoicing = toVoicing = targetVoicing;
    crossfading = false;
    lastCoefficientDrive = drive;

    for (auto* pair : { &rumbleCut, &lowBump, &lowShelf, &midPeak, &presencePeak, &airPeak })
        pair->clear();
    slewState.fill (0.0f);
    prepared = true;
}

void PedalModel::reset()
{
    if (! prepared)
        return;

    currentVoicing = fromVoicing = toVoicing = targetVoicing;
    crossfading = false;
    fadeRamp.setCurrentAndTargetValue (1.0f);

    for (auto* pair : { &rumbleCut, &lowBump, &lowShelf, &midPeak, &presencePeak, &airPeak })
        pair->clear();
    slewState.fill (0.0f);

    const auto drive = std::isfinite (targetDrive) ? juce::jlimit (0.0f, 10.0f, targetDrive) : 0.0f;
    driveRamp.setCurrentAndTargetValue (drive);
    updateDriveFilters (drive);
}

void PedalModel::clearVoicing (Voicing voicing)
{
    if (voicing == trukone)
    {
        for (auto* pair : { &airPeak, &lowShelf, &midPeak, &presencePeak })
            pair->clear();
        slewState.fill (0.0f);
    }
    else
    {
        rumbleCut.clear();
        lowBump.clear();
    }
}

void PedalModel::handleVoicingChange()
{
    // A second switch during a fade ends it at once, on whichever side it had reached.
    if (crossfading && targetVoicing != toVoicing)
    {
        currentVoicing = fadeRamp.getCurrentValue() < 0.5f ? fromVoicing : toVoicing;
        crossfading = false;
    }

    if (! crossfading && targetVoicing != currentVoicing)
    {
        fromVoicing = currentVoicing;
        toVoicing = targetVoicing;
        fadeRamp.setCurrentAndTargetValue (0.0f);
        fadeRamp.setTargetValue (1.0f);
        crossfading = true;
        clearVoicing (toVoicing);
    }
}

// Each voicing runs in stages over the chunk: the filters and the slew limiter, which carry
// state from sample to sample, then the tanh over the whole chunk at once, which carries none.

template <bool varying>
void PedalModel::runTruko (int channel, const float* in, float* out, int n) noexcept
{
    auto rumble = rumbleCut.load (channel);
    auto bump = lowBump.load (channel);
    const auto* gain = controls.o.data();

    for (int i = 0; i < n; ++i)
    {
        const auto a = juce::jlimit (-1.0f, 1.0f, bump.process (rumble.process (in[i]))) * gain[varying ? i : 0];
        out[i] = trukoPolynomial (a);
    }

    rumbleCut.store (channel, rumble);
    lowBump.store (channel, bump);

    fastTanhInPlace (out, n);
    juce::FloatVectorOperations::multiply (out, trukoTrim, n);
}

template <bool varying>
void PedalModel::runTrukone (int channel, const float* in, float* out, int n) noexcept
{
    auto shelf = lowShelf.load (channel);
    auto mid = midPeak.load (channel);
    auto presence = presencePeak.load (channel);
    auto slew = slewState[(size_t) channel];
    auto* m = cleanPart.data();

    const auto* step = controls.slewStep.data();
    const auto* v = controls.v.data();

    for (int i = 0; i < n; ++i)
    {
        const auto k = varying ? i : 0;
        m[i] = presence.process (mid.process (shelf.process (in[i])));
        slew = slewLimit (slew, m[i], step[k]);
        out[i] = trukoneArgument (v[k], slew);
    }

    lowShelf.store (channel, shelf);
    midPeak.store (channel, mid);
    presencePeak.store (channel, presence);
    slewState[(size_t) channel] = slew;

    fastTanhInPlace (out, n);

    // The clean part of the blend is the signal before slew limiting.
    auto air = airPeak.load (channel);
    const auto trim = trukoneTrim;
    const auto* saturated = controls.saturatedShare.data();
    const auto* clean = controls.cleanShare.data();
    for (int i = 0; i < n; ++i)
    {
        const auto k = varying ? i : 0;
        out[i] = air.process (saturated[k] * out[i] + clean[k] * m[i]) * trim;
    }
    airPeak.store (channel, air);
}

void PedalModel::runVoicing (Voicing voicing, int channel, const float* in, float* out, int n, bool varying) noexcept
{
    if (voicing == trukone)
        varying ? runTrukone<true> (channel, in, out, n) : runTrukone<false> (channel, in, out, n);
    else
        varying ? runTruko<true> (channel, in, out, n) : runTruko<false> (channel, in, out, n);
}

// The drive and fade ramps advance once per sample, shared by the channels: their values
// are laid out first, then each channel runs on its own.
void PedalModel::processChunk (float* const* channels, int numChannels, int n)
{
    const bool varying = driveRamp.isSmoothing();
    if (varying)
    {
        for (int i = 0; i < n; ++i)
            driveValues[(size_t) i] = driveRamp.getNextValue();
        controls.setAll (driveValues.data(), n);
    }
    else
    {
        controls.set (0, DriveControls::forDrive (driveRamp.getNextValue()));
    }

    if (! crossfading)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            runVoicing (currentVoicing, ch, channels[ch], channels[ch], n, varying);
        return;
    }

    for (int i = 0; i < n; ++i)
        fadeValues[(size_t) i] = fadeRamp.getNextValue();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* data = channels[ch];
        runVoicing (fromVoicing, ch, data, fromOutput.data(), n, varying);
        runVoicing (toVoicing, ch, data, toOutput.data(), n, varying);
        for (int i = 0; i < n; ++i)
            data[i] = fromOutput[(size_t) i] + fadeValues[(size_t) i] * (toOutput[(size_t) i] - fromOutput[(size_t) i]);
    }
}

void PedalModel::process (juce::dsp::AudioBlock<float> block)
{
    const auto numSamples = (int) block.getNumSamples();
    const auto numChannels = std::min ({ numChannelsPrepared, (int) block.getNumChannels(), maxChannels });
    if (! prepared || numSamples < 1 || numChannels < 1)
        return;

    handleVoicingChange();
    driveRamp.setTargetValue (targetDrive);

    const bool trukoneInUse = targetVoicing == trukone
                              || (crossfading && (fromVoicing == trukone || toVoicing == trukone));
    const auto drive = driveRamp.getCurrentValue();
    if (trukoneInUse && std::abs (drive - lastCoefficientDrive) > 0.01f)
        updateDriveFilters (drive);

    for (int start = 0; start < numSamples; start += blockLength)
    {
        const auto n = std::min (blockLength, numSamples - start);
        float* channels[maxChannels] = { block.getChannelPointer (0) + start,
                                         numChannels > 1 ? block.getChannelPointer (1) + start : nullptr };
        processChunk (channels, numChannels, n);
    }

    if (crossfading && ! fadeRamp.isSmoothing())
    {
        currentVoicing = toVoicing;
        crossfading = false;
        fadeRamp.setCurrentAndTargetValue (1.0f);
    }
}
} // namespace truko
