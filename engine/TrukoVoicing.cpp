#include "engine/TrukoVoicing.h"

#include "engine/FastMath.h"
#include "engine/FrameChannels.h"

namespace truko
{
TrukoVoicing::TrukoVoicing() = default;

void TrukoVoicing::prepare (double rate)
{
    using Array = juce::dsp::IIR::ArrayCoefficients<float>;
    hostRate = rate;
    // Designed from the rate in single precision, as the pedal always has (the same coefficients).
    const double designRate = (float) rate;
    *rumbleCut.coefficients = Array::makeHighPass (designRate, 15.0f, 1.0f);
    *lowBump.coefficients = Array::makePeakFilter (designRate, 45.0f, 0.1f, std::pow (10.0f, 0.25f));
    trim = std::pow (10.0f, -0.25f);
    reset();
}

void TrukoVoicing::setOversampling (int factor, ResamplingQuality quality) noexcept
{
    // The shaper gives the mean between two samples: half a sample late.
    resampler.prepare (hostRate, factor, quality, KernelLateness::halfSample);
    reset();
}

void TrukoVoicing::reset() noexcept
{
    rumbleCut.clear();
    lowBump.clear();
    resampler.reset();
    shaper.reset();
}

// The filters, which carry state from sample to sample, for both channels side by side; then
// the shaper's tanh over the whole chunk at once (or the oversampled shaper, channel by channel).
template <bool varying, VoicingHook hook>
void TrukoVoicing::run (const VoicingChunk& in, const DriveControlBlock& controls, float* out) noexcept
{
    // Everything the loops read is copied into locals first: the stores to out could otherwise
    // alias it, and the compiler would load it again on every sample.
    auto rumble = rumbleCut.load();
    auto bump = lowBump.load();
    const auto* left = in.left;
    const auto* right = in.right;
    const auto n = in.numSamples;
    TptLanes alongside {};
    if constexpr (hook == VoicingHook::stepOnInput)
        alongside = *in.alongside;
    const auto oversampled = resampler.factor() > 1;

    if (oversampled)
    {
        // The filters here; the shaper at the higher rate.
        runFilterStage<hook> (in, alongside, out, [&] (WideLanes x) { return bump.process (rumble.process (x)); });
    }
    else
    {
        const auto* gain = controls.o.data();
        const auto steadyGain = Lanes::expand (gain[0]);
        const auto lowest = Lanes::expand (-1.0f), highest = Lanes::expand (1.0f);
        for (int i = 0; i < n; ++i)
        {
            const auto x = lanes::loadPair (left + i, right + i);
            if constexpr (hook == VoicingHook::stepOnInput)
                alongside.highPass (x);
            const auto filtered = lanes::narrow (bump.process (rumble.process (lanes::widen (x))));
            const auto g = varying ? Lanes::expand (gain[i]) : steadyGain;
            const auto a = Lanes::min (Lanes::max (filtered, lowest), highest) * g;
            lanes::storeFrame (out + 2 * i, trukoPolynomial (a));
        }
    }

    if constexpr (hook == VoicingHook::stepOnInput)
        *in.alongside = alongside;
    rumbleCut.store (rumble, in.numChannels);
    lowBump.store (bump, in.numChannels);

    if (oversampled)
    {
        runShaperOversampled (out, in.numChannels, n, varying, controls);
        for (int i = 0; i < 2 * n; ++i)
            out[i] *= trim;
    }
    else
    {
        fastTanhInPlace (out, 2 * n, trim);
    }
}

template void TrukoVoicing::run<false, VoicingHook::none> (const VoicingChunk&, const DriveControlBlock&, float*) noexcept;
template void TrukoVoicing::run<true, VoicingHook::none> (const VoicingChunk&, const DriveControlBlock&, float*) noexcept;
template void TrukoVoicing::run<false, VoicingHook::stepOnInput> (const VoicingChunk&, const DriveControlBlock&, float*) noexcept;
template void TrukoVoicing::run<true, VoicingHook::stepOnInput> (const VoicingChunk&, const DriveControlBlock&, float*) noexcept;

// The filtered frames in, the shaper's output back in place (before the trim), latency()
// samples late.
void TrukoVoicing::runShaperOversampled (float* frames, int numChannels, int n, bool varying,
                                         const DriveControlBlock& controls) noexcept
{
    const auto factor = resampler.factor();
    shaper.setGains (controls.o.data(), varying ? n : 1);
    auto* channel = channelSamples.data();
    auto* high = highRate.data();
    for (int ch = 0; ch < numChannels; ++ch)
    {
        takeChannel (frames, ch, channel, n);
        resampler.up (ch, channel, high, n);
        shaper.process (ch, high, n * factor, varying ? factor : n * factor);
        resampler.down (ch, high, channel, n);
        putChannel (channel, frames, ch, n);
    }
}
} // namespace truko
