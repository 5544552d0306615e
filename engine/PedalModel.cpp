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
    {
        pair->coefficients = new Coefficients (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
        pair->attach();
    }
}

void PedalModel::FilterPair::attach()
{
    // reset() sizes each filter's state for the second-order set now, on this thread.
    for (auto& f : filters)
    {
        f.coefficients = coefficients;
        f.reset();
    }
}

void PedalModel::FilterPair::clear()
{
    for (auto& f : filters)
        f.reset();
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

void PedalModel::clearVoicing (int voicing)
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

float PedalModel::processTruko (int channel, float x, const DriveControls& c) noexcept
{
    const auto filtered = lowBump.process (channel, rumbleCut.process (channel, x));
    const auto a = juce::jlimit (-1.0f, 1.0f, filtered) * c.o;
    return trukoShape (a) * trukoTrim;
}

float PedalModel::processTrukone (int channel, float x, const DriveControls& c) noexcept
{
    const auto m = presencePeak.process (channel, midPeak.process (channel, lowShelf.process (channel, x)));
    auto& s = slewState[(size_t) channel];
    s = slewLimit (s, m, 0.5f / c.H);
    const auto z = trukoneShape (c.v, s);
    // The clean part of the blend is the signal before slew limiting.
    return airPeak.process (channel, c.l * c.w * z + (1.0f - c.l) * m) * trukoneTrim;
}

template <bool ramping, bool fading>
void PedalModel::processSamples (float* const* channels, int numChannels, int numSamples)
{
    auto controls = DriveControls::forDrive (driveRamp.getCurrentValue());

    for (int i = 0; i < numSamples; ++i)
    {
        if constexpr (ramping)
            controls = DriveControls::forDrive (driveRamp.getNextValue());

        float t = 1.0f;
        if constexpr (fading)
            t = fadeRamp.getNextValue();

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto x = channels[ch][i];
            if constexpr (fading)
            {
                const auto yFrom = processVoicing (fromVoicing, ch, x, controls);
                const auto yTo = processVoicing (toVoicing, ch, x, controls);
                channels[ch][i] = yFrom + t * (yTo - yFrom);
            }
            else
            {
                channels[ch][i] = processVoicing (currentVoicing, ch, x, controls);
            }
        }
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

    float* channels[maxChannels] = { block.getChannelPointer (0),
                                     numChannels > 1 ? block.getChannelPointer (1) : nullptr };
    const bool ramping = driveRamp.isSmoothing();

    if (crossfading)
    {
        if (ramping) processSamples<true, true> (channels, numChannels, numSamples);
        else         processSamples<false, true> (channels, numChannels, numSamples);
    }
    else
    {
        if (ramping) processSamples<true, false> (channels, numChannels, numSamples);
        else         processSamples<false, false> (channels, numChannels, numSamples);
    }

    if (crossfading && ! fadeRamp.isSmoothing())
    {
        currentVoicing = toVoicing;
        crossfading = false;
        fadeRamp.setCurrentAndTargetValue (1.0f);
    }
}
} // namespace truko
