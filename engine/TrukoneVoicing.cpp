#include "engine/TrukoneVoicing.h"

#include "engine/FastMath.h"
#include "engine/FrameChannels.h"

namespace truko
{
namespace
{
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
}

TrukoneVoicing::TrukoneVoicing() = default;

void TrukoneVoicing::prepare (double rate, float drive)
{
    using Array = juce::dsp::IIR::ArrayCoefficients<float>;
    hostRate = rate;
    // Designed from the rate in single precision, as the pedal always has (the same coefficients).
    const double designRate = (float) rate;
    *midPeak.coefficients = Array::makePeakFilter (designRate, 1500.0f, 0.707f, std::pow (10.0f, 0.1f));
    angle5000 = angleOf (designRate, 5000.0f);
    angle90 = angleOf (designRate, 90.0f);
    setDrive (drive);
    trim = std::pow (10.0f, 0.025f);
    slewSettling = SlewLimiterLanes::settlingAt (hostRate, SlewLimiterLanes::checkLength);
    reset();
}

void TrukoneVoicing::setDrive (float drive) noexcept
{
    const auto d = driveShare (drive);
    airPeak.setCoefficients (peakFilter (angle5000, 0.3f, dbToFactor (3.0f * d)));
    presencePeak.setCoefficients (peakFilter (angle5000, 0.707f, dbToFactor (3.0f * d + 2.0f)));
    lowShelf.setCoefficients (lowShelfFilter (angle90, 0.3f, dbToFactor (6.0f * d)));
}

void TrukoneVoicing::setOversampling (int factor, ResamplingQuality quality) noexcept
{
    // The slew limiter gives its value one sample late.
    resampler.prepare (hostRate, factor, quality, KernelLateness::oneSample);
    cleanDelay.setDelay (resampler.latency());
    reset();
}

void TrukoneVoicing::reset() noexcept
{
    for (auto* pair : { &lowShelf, &midPeak, &presencePeak })
        pair->clear();
    airPeak.clear();
    slewLimiter.reset();
    resampler.reset();
    kernel.reset();
    cleanDelay.reset();
}

// The filters and the slew limiter, which carry state from sample to sample, for both channels
// side by side; then the saturator's tanh over the whole chunk at once (or the oversampled
// kernel, channel by channel); then the blend with the clean part and the air peak.
template <bool varying, VoicingHook hook>
void TrukoneVoicing::run (const VoicingChunk& in, const DriveControlBlock& controls, float* out) noexcept
{
    auto shelf = lowShelf.load();
    auto mid = midPeak.load();
    auto presence = presencePeak.load();
    auto* clean = cleanFrames.data();

    const auto* step = controls.slewStep.data();
    const auto* v = controls.v.data();
    // The loops' inputs in locals, as in TRUKO's.
    const auto* left = in.left;
    const auto* right = in.right;
    const auto n = in.numSamples;
    TptLanes alongside {};
    if constexpr (hook == VoicingHook::stepOnInput)
        alongside = *in.alongside;

    if (resampler.factor() > 1)
    {
        // The filters here; the slew limiter and the saturator at the higher rate.
        runFilterStage<hook> (in, alongside, clean,
                              [&] (WideLanes x) { return presence.process (mid.process (shelf.process (x))); });
        if constexpr (hook == VoicingHook::stepOnInput)
            *in.alongside = alongside;
        lowShelf.store (shelf, in.numChannels);
        midPeak.store (mid, in.numChannels);
        presencePeak.store (presence, in.numChannels);

        runKernelOversampled (clean, out, in.numChannels, n, varying, controls);
    }
    else
    {
        const auto before = slewLimiter;
        auto limiter = slewLimiter;
        const auto settling = slewSettling;
        // A chunk without a glide reads its controls once: the loop's stores could otherwise
        // be the controls for all the compiler knows, and it would load them every sample.
        const auto fixedStep = WideLanes::expand (step[0]);
        const auto fixedV = v[0];
        auto quiet = false;
        for (int i = 0; i < n; ++i)
        {
            // Where the limiter has not been busy lately, no pull can start within the next few
            // samples: they run the plain limiter.
            if (i % SlewLimiterLanes::checkLength == 0)
                quiet = limiter.isQuiet (settling);
            const auto x = lanes::loadPair (left + i, right + i);
            if constexpr (hook == VoicingHook::stepOnInput)
                alongside.highPass (x);
            const auto m = lanes::narrow (presence.process (mid.process (shelf.process (lanes::widen (x)))));
            lanes::storeFrame (clean + 2 * i, m);
            const auto r = varying ? WideLanes::expand (step[i]) : fixedStep;
            const auto slew = quiet ? limiter.processQuiet (lanes::widen (m), r, settling)
                                    : limiter.process (lanes::widen (m), r, settling);
            lanes::storeFrame (out + 2 * i, trukoneArgument (varying ? v[i] : fixedV, lanes::narrow (slew)));
        }
        if constexpr (hook == VoicingHook::stepOnInput)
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

        fastTanhInPlace (out, 2 * n);
    }

    // The clean part of the blend is the signal before slew limiting.
    auto air = airPeak.load();
    const auto outputTrim = trim;
    const auto* saturatedShare = controls.saturatedShare.data();
    const auto* cleanShare = controls.cleanShare.data();
    const auto fixedSaturatedShare = saturatedShare[0], fixedCleanShare = cleanShare[0];
    FilterPairLanes outputFilters {};
    if constexpr (hook == VoicingHook::filterOutput)
        outputFilters = *in.outputFilters;
    for (int i = 0; i < n; ++i)
    {
        const auto blend = lanes::loadFrame (out + 2 * i) * (varying ? saturatedShare[i] : fixedSaturatedShare)
                           + lanes::loadFrame (clean + 2 * i) * (varying ? cleanShare[i] : fixedCleanShare);
        const auto y = air.process (blend) * outputTrim;
        if constexpr (hook == VoicingHook::filterOutput)
            lanes::storeFrame (out + 2 * i, outputFilters.process (y));
        else
            lanes::storeFrame (out + 2 * i, y);
    }
    if constexpr (hook == VoicingHook::filterOutput)
        *in.outputFilters = outputFilters;
    airPeak.store (air, in.numChannels);
}

template void TrukoneVoicing::run<false, VoicingHook::none> (const VoicingChunk&, const DriveControlBlock&, float*) noexcept;
template void TrukoneVoicing::run<true, VoicingHook::none> (const VoicingChunk&, const DriveControlBlock&, float*) noexcept;
template void TrukoneVoicing::run<false, VoicingHook::stepOnInput> (const VoicingChunk&, const DriveControlBlock&, float*) noexcept;
template void TrukoneVoicing::run<true, VoicingHook::stepOnInput> (const VoicingChunk&, const DriveControlBlock&, float*) noexcept;
template void TrukoneVoicing::run<false, VoicingHook::filterOutput> (const VoicingChunk&, const DriveControlBlock&, float*) noexcept;
template void TrukoneVoicing::run<true, VoicingHook::filterOutput> (const VoicingChunk&, const DriveControlBlock&, float*) noexcept;

// The filtered frames (clean) in; the saturator's output written to out, clean delayed to
// match: both latency() samples late.
void TrukoneVoicing::runKernelOversampled (float* clean, float* out, int numChannels, int n, bool varying,
                                           const DriveControlBlock& controls) noexcept
{
    const auto factor = resampler.factor();
    const auto numValues = varying ? n : 1;
    for (int k = 0; k < numValues; ++k)
        slewSteps[(size_t) k] = controls.slewStep[(size_t) k] / (float) factor;

    auto* channel = channelSamples.data();
    auto* high = highRate.data();
    for (int ch = 0; ch < numChannels; ++ch)
    {
        takeChannel (clean, ch, channel, n);
        resampler.up (ch, channel, high, n);
        kernel.process (ch, high, n * factor, slewSteps.data(), controls.v.data(), varying ? factor : n * factor);
        fastTanhInPlace (high, n * factor);

        // The clean part, as late as the saturated part comes back.
        cleanDelay.process (ch, channel, n);
        putChannel (channel, clean, ch, n);

        resampler.down (ch, high, channel, n);
        putChannel (channel, out, ch, n);
    }
}
} // namespace truko
