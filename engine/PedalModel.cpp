#include "engine/PedalModel.h"

#include "engine/RampedGain.h"

namespace truko
{
namespace
{
    using Array = juce::dsp::IIR::ArrayCoefficients<float>;

    float dbToFactor (float db) { return std::pow (10.0f, db / 20.0f); }

    // The framework's peak and low-shelf designs (ArrayCoefficients<float>::makePeakFilter and
    // makeLowShelf), operation for operation, from a centre angle's sine and cosine.
    FilterAngle angleOf (double sampleRate, float frequency)
    {
        const auto omega = (2 * juce::MathConstants<float>::pi * juce::jmax (frequency, 2.0f)) / static_cast<float> (sampleRate);
        return { std::sin (omega), std::cos (omega) };
    }

    std::array<float, 6> peakFilter (const FilterAngle& angle, float Q, float gainFactor)
    {
        const auto A = juce::jmax (0.0f, std::sqrt (gainFactor));
        const auto alpha = angle.sine / (Q * 2);
        const auto c2 = -2 * angle.cosine;
        const auto alphaTimesA = alpha * A;
        const auto alphaOverA = alpha / A;
        return { { 1 + alphaTimesA, c2, 1 - alphaTimesA, 1 + alphaOverA, c2, 1 - alphaOverA } };
    }

    std::array<float, 6> lowShelfFilter (const FilterAngle& angle, float Q, float gainFactor)
    {
        const auto A = juce::jmax (0.0f, std::sqrt (gainFactor));
        const auto aminus1 = A - 1;
        const auto aplus1 = A + 1;
        const auto coso = angle.cosine;
        const auto beta = angle.sine * std::sqrt (A) / Q;
        const auto aminus1TimesCoso = aminus1 * coso;
        return { { A * (aplus1 - aminus1TimesCoso + beta), A * 2 * (aminus1 - aplus1 * coso), A * (aplus1 - aminus1TimesCoso - beta),
                   aplus1 + aminus1TimesCoso + beta, -2 * (aminus1 + aplus1 * coso), aplus1 + aminus1TimesCoso - beta } };
    }

    float driveShare (float drive) { return juce::jlimit (0.0f, 1.0f, drive / 10.0f); }

    // One channel of interleaved frames {left, right} into a plain run of samples, and back.
    void takeChannel (const float* frames, int channel, float* samples, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            samples[i] = frames[2 * i + channel];
    }

    void putChannel (const float* samples, float* frames, int channel, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            frames[2 * i + channel] = samples[i];
    }
}

PedalModel::PedalModel()
{
    // Every set starts as a pass-through biquad; prepare() gives them their real values, and
    // later updates overwrite them in place (no allocation on the audio thread).
    for (auto* coefficients : { &rumbleCut.coefficients, &lowBump.coefficients, &lowShelf.coefficients,
                                &midPeak.coefficients, &presencePeak.coefficients, &airPeak.coefficients })
        *coefficients = new Coefficients (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}

template <typename Sample>
BiquadLanesOf<typename PedalModel::FilterPairOf<Sample>::LaneType> PedalModel::FilterPairOf<Sample>::load() const noexcept
{
    const auto* c = coefficients->getRawCoefficients();
    const auto& left = state[0];
    const auto& right = state[1];
    if constexpr (std::is_same_v<Sample, double>)
    {
        alignas (16) const double s1[2] = { left[0], right[0] }, s2[2] = { left[1], right[1] };
        return { WideLanes::expand (c[0]), WideLanes::expand (c[1]), WideLanes::expand (c[2]), WideLanes::expand (c[3]),
                 WideLanes::expand (c[4]), WideLanes::fromRawArray (s1), WideLanes::fromRawArray (s2) };
    }
    else
    {
        return { Lanes::expand (c[0]), Lanes::expand (c[1]), Lanes::expand (c[2]), Lanes::expand (c[3]), Lanes::expand (c[4]),
                 lanes::pairOf (left[0], right[0]), lanes::pairOf (left[1], right[1]) };
    }
}

template <typename Sample>
void PedalModel::FilterPairOf<Sample>::store (const BiquadLanesOf<LaneType>& b, int numChannels) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
        state[(size_t) ch] = { b.s1.get ((size_t) ch), b.s2.get ((size_t) ch) };
}

template struct PedalModel::FilterPairOf<double>;
template struct PedalModel::FilterPairOf<float>;

void PedalModel::makeCoefficients (float drive)
{
    const double rate = sampleRate;
    *rumbleCut.coefficients = Array::makeHighPass (rate, 15.0f, 1.0f);
    *lowBump.coefficients = Array::makePeakFilter (rate, 45.0f, 0.1f, std::pow (10.0f, 0.25f));
    *midPeak.coefficients = Array::makePeakFilter (rate, 1500.0f, 0.707f, std::pow (10.0f, 0.1f));
    angle5000 = angleOf (rate, 5000.0f);
    angle90 = angleOf (rate, 90.0f);
    updateDriveFilters (drive);
}

void PedalModel::updateDriveFilters (float drive)
{
    if (! (sampleRate > 0.0f))
        return;

    const auto d = driveShare (drive);
    *airPeak.coefficients = peakFilter (angle5000, 0.3f, dbToFactor (3.0f * d));
    *presencePeak.coefficients = peakFilter (angle5000, 0.707f, dbToFactor (3.0f * d + 2.0f));
    *lowShelf.coefficients = lowShelfFilter (angle90, 0.3f, dbToFactor (6.0f * d));
    lastCoefficientDrive = drive;
    ++coefficientUpdates;
}

void PedalModel::prepare (const juce::dsp::ProcessSpec& spec)
{
    hostRate = (std::isfinite (spec.sampleRate) && spec.sampleRate > 0.0) ? spec.sampleRate : 44100.0;
    sampleRate = (float) hostRate;
    numChannelsPrepared = juce::jlimit (1, maxChannels, (int) spec.numChannels);

    const auto drive = juce::jlimit (0.0f, 10.0f, targetDrive);
    makeCoefficients (drive);

    trukoneTrim = std::pow (10.0f, 0.025f);
    slewSettling = SlewLimiterLanes::settlingAt (hostRate, SlewLimiterLanes::checkLength);
    trukoTrim = std::pow (10.0f, -0.25f);

    const auto steps = rampSteps (sampleRate, 0.03);
    driveRamp.reset (steps);
    driveRamp.setCurrentAndTargetValue (drive);
    fadeRamp.reset (steps);
    fadeRamp.setCurrentAndTargetValue (1.0f);

    currentVoicing = fromVoicing = toVoicing = targetVoicing;
    crossfading = false;
    lastCoefficientDrive = drive;

    for (auto* pair : { &rumbleCut, &lowBump, &lowShelf, &midPeak, &presencePeak })
        pair->clear();
    airPeak.clear();
    slewLimiter.reset();
    setOversampling (trukoResampler.factor(), resamplingQuality);
    prepared = true;
}

void PedalModel::setOversampling (int factor, ResamplingQuality quality) noexcept
{
    resamplingQuality = quality;
    // TRUKO's shaper gives the mean between two samples (half a sample late); TRUKONE's slew
    // limiter its value one sample late.
    trukoResampler.prepare (hostRate, factor, quality, KernelLateness::halfSample);
    trukoneResampler.prepare (hostRate, factor, quality, KernelLateness::oneSample);
    cleanDelay.setDelay (trukoneResampler.latency());
    clearVoicing (truko);
    clearVoicing (trukone);
}

void PedalModel::reset()
{
    if (! prepared)
        return;

    currentVoicing = fromVoicing = toVoicing = targetVoicing;
    crossfading = false;
    fadeRamp.setCurrentAndTargetValue (1.0f);

    clearVoicing (truko);
    clearVoicing (trukone);

    const auto drive = std::isfinite (targetDrive) ? juce::jlimit (0.0f, 10.0f, targetDrive) : 0.0f;
    driveRamp.setCurrentAndTargetValue (drive);
    updateDriveFilters (drive);
}

void PedalModel::clearVoicing (Voicing voicing)
{
    if (voicing == trukone)
    {
        for (auto* pair : { &lowShelf, &midPeak, &presencePeak })
            pair->clear();
        airPeak.clear();
        slewLimiter.reset();
        trukoneResampler.reset();
        trukoneKernel.reset();
        cleanDelay.reset();
    }
    else
    {
        rumbleCut.clear();
        lowBump.clear();
        trukoResampler.reset();
        trukoKernel.reset();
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

// Each voicing runs in stages over the chunk, the two channels side by side: the filters and
// the slew limiter, which carry state from sample to sample, then the tanh over the whole
// chunk at once, which carries none.

template <bool varying, PedalModel::Hook hook>
void PedalModel::runTruko (const ChunkInput& in, float* out) noexcept
{
    // Everything the loops read is copied into locals first: the stores to out could otherwise
    // alias it, and the compiler would load it again on every sample.
    auto rumble = rumbleCut.load();
    auto bump = lowBump.load();
    const auto* left = in.left;
    const auto* right = in.right;
    const auto n = in.numSamples;
    TptLanes alongside {};
    if constexpr (hook == Hook::stepOnInput)
        alongside = *in.alongside;
    const auto oversampled = trukoResampler.factor() > 1;

    if (oversampled)
    {
        // The filters here; the shaper at the higher rate.
        for (int i = 0; i < n; ++i)
        {
            const auto x = lanes::loadPair (left + i, right + i);
            if constexpr (hook == Hook::stepOnInput)
                alongside.highPass (x);
            lanes::storeFrame (out + 2 * i, lanes::narrow (bump.process (rumble.process (lanes::widen (x)))));
        }
    }
    else
    {
        const auto* gain = controls.o.data();
        const auto steadyGain = Lanes::expand (gain[0]);
        const auto lowest = Lanes::expand (-1.0f), highest = Lanes::expand (1.0f);
        for (int i = 0; i < n; ++i)
        {
            const auto x = lanes::loadPair (left + i, right + i);
            if constexpr (hook == Hook::stepOnInput)
                alongside.highPass (x);
            const auto filtered = lanes::narrow (bump.process (rumble.process (lanes::widen (x))));
            const auto g = varying ? Lanes::expand (gain[i]) : steadyGain;
            const auto a = Lanes::min (Lanes::max (filtered, lowest), highest) * g;
            lanes::storeFrame (out + 2 * i, trukoPolynomial (a));
        }
    }

    if constexpr (hook == Hook::stepOnInput)
        *in.alongside = alongside;
    rumbleCut.store (rumble, in.numChannels);
    lowBump.store (bump, in.numChannels);

    if (oversampled)
    {
        runTrukoKernelOversampled (out, in.numChannels, n, varying);
        for (int i = 0; i < 2 * n; ++i)
            out[i] *= trukoTrim;
    }
    else
    {
        fastTanhInPlace (out, 2 * n, trukoTrim);
    }
}

template <bool varying, PedalModel::Hook hook>
void PedalModel::runTrukone (const ChunkInput& in, float* out) noexcept
{
    auto shelf = lowShelf.load();
    auto mid = midPeak.load();
    auto presence = presencePeak.load();
    auto* clean = cleanFrames.data();

    const auto* step = controls.slewStep.data();
    const auto* v = controls.v.data();
    // The loops' inputs in locals, as in runTruko.
    const auto* left = in.left;
    const auto* right = in.right;
    const auto n = in.numSamples;

    if (trukoneResampler.factor() > 1)
    {
        // The filters here; the slew limiter and the saturator at the higher rate.
        TptLanes alongside {};
        if constexpr (hook == Hook::stepOnInput)
            alongside = *in.alongside;
        for (int i = 0; i < n; ++i)
        {
            const auto x = lanes::loadPair (left + i, right + i);
            if constexpr (hook == Hook::stepOnInput)
                alongside.highPass (x);
            lanes::storeFrame (clean + 2 * i, lanes::narrow (presence.process (mid.process (shelf.process (lanes::widen (x))))));
        }
        if constexpr (hook == Hook::stepOnInput)
            *in.alongside = alongside;
        lowShelf.store (shelf, in.numChannels);
        midPeak.store (mid, in.numChannels);
        presencePeak.store (presence, in.numChannels);

        runTrukoneKernelOversampled (clean, out, in.numChannels, n, varying);
    }
    else
    {
        const auto before = slewLimiter;
        auto limiter = slewLimiter;
        const auto settling = slewSettling;
        TptLanes alongside {};
        if constexpr (hook == Hook::stepOnInput)
            alongside = *in.alongside;
        auto quiet = false;
        for (int i = 0; i < n; ++i)
        {
            // Where the limiter has not been busy lately, no pull can start within the next few
            // samples: they run the plain limiter.
            if (i % SlewLimiterLanes::checkLength == 0)
                quiet = limiter.isQuiet (settling);
            const auto k = varying ? i : 0;
            const auto x = lanes::loadPair (left + i, right + i);
            if constexpr (hook == Hook::stepOnInput)
                alongside.highPass (x);
            const auto m = lanes::narrow (presence.process (mid.process (shelf.process (lanes::widen (x)))));
            lanes::storeFrame (clean + 2 * i, m);
            const auto r = WideLanes::expand (step[k]);
            const auto slew = quiet ? limiter.processQuiet (lanes::widen (m), r, settling)
                                    : limiter.process (lanes::widen (m), r, settling);
            lanes::storeFrame (out + 2 * i, trukoneArgument (v[k], lanes::narrow (slew)));
        }
        if constexpr (hook == Hook::stepOnInput)
            *in.alongside = alongside;
        slewLimiter = limiter;

        lowShelf.store (shelf, in.numChannels);
        midPeak.store (mid, in.numChannels);
        presencePeak.store (presence, in.numChannels);
        if (in.numChannels < 2)
        {
            // A mono block leaves the second channel's limiter as it was.
            slewLimiter.value.set (1, before.value.get (1));
            slewLimiter.busy.set (1, before.busy.get (1));
        }

        fastTanhInPlace (out, 2 * in.numSamples);
    }

    // The clean part of the blend is the signal before slew limiting.
    auto air = airPeak.load();
    const auto trim = trukoneTrim;
    const auto* saturatedShare = controls.saturatedShare.data();
    const auto* cleanShare = controls.cleanShare.data();
    FilterPairLanes outputFilters {};
    if constexpr (hook == Hook::filterOutput)
        outputFilters = *in.outputFilters;
    for (int i = 0; i < n; ++i)
    {
        const auto k = varying ? i : 0;
        const auto blend = lanes::loadFrame (out + 2 * i) * saturatedShare[k] + lanes::loadFrame (clean + 2 * i) * cleanShare[k];
        const auto y = air.process (blend) * trim;
        if constexpr (hook == Hook::filterOutput)
            lanes::storeFrame (out + 2 * i, outputFilters.process (y));
        else
            lanes::storeFrame (out + 2 * i, y);
    }
    if constexpr (hook == Hook::filterOutput)
        *in.outputFilters = outputFilters;
    airPeak.store (air, in.numChannels);
}

template <bool varying>
void PedalModel::runVoicing (Voicing voicing, const ChunkInput& in, float* out) noexcept
{
    if (in.alongside != nullptr)
        voicing == trukone ? runTrukone<varying, Hook::stepOnInput> (in, out) : runTruko<varying, Hook::stepOnInput> (in, out);
    else if (in.outputFilters != nullptr && voicing == trukone)
        runTrukone<varying, Hook::filterOutput> (in, out);
    else
        voicing == trukone ? runTrukone<varying, Hook::none> (in, out) : runTruko<varying, Hook::none> (in, out);
}

void PedalModel::runVoicing (Voicing voicing, const ChunkInput& in, float* out, bool varying) noexcept
{
    varying ? runVoicing<true> (voicing, in, out) : runVoicing<false> (voicing, in, out);
}

// The drive and fade ramps advance once per sample, shared by the channels: their values
// are laid out first, then the voicings run.
void PedalModel::processChunk (float* const* channels, int numChannels, int n, TptLanes* alongside,
                               FilterPairLanes* outputFilters)
{
    const bool varying = driveRamp.isSmoothing();
    if (varying)
    {
        driveRamp.fill (driveValues.data(), n);
        controls.setAll (driveValues.data(), n);
    }
    else
    {
        controls.set (0, DriveControls::forDrive (driveRamp.getNextValue()));
    }

    ChunkInput in { channels[0], numChannels > 1 ? channels[1] : channels[0], numChannels, n, alongside, nullptr };
    auto* right = numChannels > 1 ? channels[1] : nullptr;

    if (! crossfading)
    {
        // TRUKONE filters its output in its last loop; TRUKO has none, so a pass follows.
        const auto filteredInside = outputFilters != nullptr && currentVoicing == trukone;
        in.outputFilters = filteredInside ? outputFilters : nullptr;
        runVoicing (currentVoicing, in, frames.data(), varying);
        if (outputFilters != nullptr && ! filteredInside)
            filterFrames (*outputFilters, n);
        deinterleave (frames.data(), channels[0], right, n);
        return;
    }

    fadeRamp.fill (fadeValues.data(), n);

    runVoicing (fromVoicing, in, frames.data(), varying);
    in.alongside = nullptr;   // stepped once
    runVoicing (toVoicing, in, toFrames.data(), varying);
    for (int i = 0; i < 2 * n; ++i)
    {
        const auto from = frames[(size_t) i];
        frames[(size_t) i] = from + fadeValues[(size_t) i / 2] * (toFrames[(size_t) i] - from);
    }
    if (outputFilters != nullptr)
        filterFrames (*outputFilters, n);
    deinterleave (frames.data(), channels[0], right, n);
}

void PedalModel::runTrukoKernelOversampled (float* samples, int numChannels, int n, bool varying) noexcept
{
    const auto factor = trukoResampler.factor();
    trukoKernel.setGains (controls.o.data(), varying ? n : 1);
    auto* channel = channelSamples.data();
    auto* high = highRate.data();
    for (int ch = 0; ch < numChannels; ++ch)
    {
        takeChannel (samples, ch, channel, n);
        trukoResampler.up (ch, channel, high, n);
        trukoKernel.process (ch, high, n * factor, varying ? factor : n * factor);
        trukoResampler.down (ch, high, channel, n);
        putChannel (channel, samples, ch, n);
    }
}

void PedalModel::runTrukoneKernelOversampled (float* clean, float* out, int numChannels, int n, bool varying) noexcept
{
    const auto factor = trukoneResampler.factor();
    const auto numValues = varying ? n : 1;
    for (int k = 0; k < numValues; ++k)
        slewSteps[(size_t) k] = controls.slewStep[(size_t) k] / (float) factor;

    auto* channel = channelSamples.data();
    auto* high = highRate.data();
    for (int ch = 0; ch < numChannels; ++ch)
    {
        takeChannel (clean, ch, channel, n);
        trukoneResampler.up (ch, channel, high, n);
        trukoneKernel.process (ch, high, n * factor, slewSteps.data(), controls.v.data(), varying ? factor : n * factor);
        fastTanhInPlace (high, n * factor);

        // The clean part, as late as the saturated part comes back.
        cleanDelay.process (ch, channel, n);
        putChannel (channel, clean, ch, n);

        trukoneResampler.down (ch, high, channel, n);
        putChannel (channel, out, ch, n);
    }
}

void PedalModel::filterFrames (FilterPairLanes& filters, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        lanes::storeFrame (frames.data() + 2 * i, filters.process (lanes::loadFrame (frames.data() + 2 * i)));
}

void PedalModel::process (juce::dsp::AudioBlock<float> block) { processBlock (block, nullptr, nullptr); }

bool PedalModel::runsFiltersInItsLoops (const juce::dsp::AudioBlock<float>& block) const noexcept
{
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

    handleVoicingChange();
    driveRamp.setTargetValue (targetDrive);

    const bool trukoneInUse = targetVoicing == trukone
                              || (crossfading && (fromVoicing == trukone || toVoicing == trukone));
    // While the drive moves the filters follow in steps of 0.01, and take its exact value once
    // it rests.
    const auto drive = driveRamp.getCurrentValue();
    if (trukoneInUse && driveRamp.calledForBy (drive, lastCoefficientDrive, 0.01f))
        updateDriveFilters (drive);

    for (int start = 0; start < numSamples; start += blockLength)
    {
        const auto n = std::min (blockLength, numSamples - start);
        float* channels[maxChannels] = { block.getChannelPointer (0) + start,
                                         numChannels > 1 ? block.getChannelPointer (1) + start : nullptr };
        processChunk (channels, numChannels, n, alongside, outputFilters);
    }

    if (crossfading && ! fadeRamp.isSmoothing())
    {
        currentVoicing = toVoicing;
        crossfading = false;
        fadeRamp.setCurrentAndTargetValue (1.0f);
    }
}
} // namespace truko
