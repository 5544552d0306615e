/*
 * Turns blocks of samples into meter readings and cleans samples the signal chain must not take
 * in. Both jobs rest on one scan per channel that yields the peak and a finite flag together, and
 * a slower scalar pass runs when that flag fails. A block's peak is then folded into a peak held
 * by the caller, with instant rise and timed release, and mapped through dB to a position from 0
 * to 1. Nothing is kept here between calls except the factor cached in a MeterRelease object.
 */
#include "engine/Metering.h"

#include "engine/Lanes.h"

#include <cmath>
#include <limits>

namespace truko
{
float meterScale (float db)
{
    const auto d = juce::jlimit (-80.0f, 0.0f, db);
    const auto c = juce::jlimit (0.0f, 1.0f, (d + 30.0f) / 12.0f);
    // Both lines pass through 0.5 at −24 dB, the middle of the blend: there c is 0.5 and lo and hi
    // are both 56/112 = 0.5.
    const auto lo = (d + 80.0f) / 112.0f;
    const auto hi = (d + 24.0f) / 48.0f + 0.5f;
    auto result = lo + c * c * (3.0f - 2.0f * c) * (hi - lo);
    // A NaN level passes through the clamps above, so it is caught here.
    if (! std::isfinite (result) || result < 0.0f)
        return 0.0f;
    return std::min (result, 1.0f);
}

float meterPositionForPeak (float peak, float offsetDb)
{
    // The floor of 1e-7 is −140 dB, which keeps log10 away from zero for a silent block.
    const auto db = 20.0f * std::log10 (std::max (peak, 1.0e-7f)) + offsetDb;
    auto q = db <= -80.0f ? 0.0f : meterScale (db);
    if (! std::isfinite (q) || q < 0.0f)
        q = 0.0f;
    q = std::min (q, 1.0f);
    return q < 0.0005f ? 0.0f : q;
}

float MeterRelease::factorFor (double sampleRate, int numSamples) noexcept
{
    if (sampleRate != rate || numSamples != length)
    {
        rate = sampleRate;
        length = numSamples;
        // 480 samples at 48 kHz are 0.01 s, giving exp(−0.1) ≈ 0.905. An unusable rate or length
        // gives 1, which holds the peak.
        factor = (sampleRate > 1.0 && numSamples > 0) ? (float) std::exp (-((double) numSamples / sampleRate) / 0.1) : 1.0f;
    }
    return factor;
}

float foldBlockPeak (float heldPeak, float blockValue, float k) noexcept
{
    auto v = blockValue;
    if (! std::isfinite (v) || v < 0.0f)
        v = 0.0f;
    // Falls towards the new block's value, not towards zero: held 1.0, block 0.5 and k 0.905 give
    // 0.9525. A NaN held peak fails this comparison and is replaced by v.
    if (v < heldPeak)
        v = (1.0f - k) * v + k * heldPeak;
    return v;
}

void updateMeter (float& heldPeak, float& position, float blockValue,
                  double sampleRate, int numSamples, float offsetDb)
{
    MeterRelease release;
    heldPeak = foldBlockPeak (heldPeak, blockValue, release.factorFor (sampleRate, numSamples));
    position = meterPositionForPeak (heldPeak, offsetDb);
}

namespace
{
// Zeroes every sample that is not within ±bound (NaN and infinities are not, whatever it is).
void zeroSamplesBeyond (float* data, int numSamples, float bound) noexcept
{
    // The test is a negated `<=` because NaN fails every ordered comparison; `> bound` would leave
    // it in place.
    for (int i = 0; i < numSamples; ++i)
        if (! (std::abs (data[i]) <= bound))
            data[i] = 0.0f;
}

// One pass over a channel: the largest |sample|, and whether every sample is finite (the sum
// of x·0 is NaN exactly when one is not). The peak is only meaningful when all are finite.
struct ChannelScan
{
    float peak;
    bool finite;
};

ChannelScan scanChannel (const float* data, int numSamples) noexcept
{
    const auto sign = Lanes::expand (-0.0f);
    // −0.0f has just the sign bit set, so and-not with it clears the sign and gives |x|.
    auto magnitude = [sign] (Lanes x) { return Lanes::fromNative (Lanes::NativeOps::bit_notand (sign.value, x.value)); };
    Lanes zeroSum[2] = { Lanes::expand (0.0f), Lanes::expand (0.0f) };
    Lanes peak[2] = { Lanes::expand (0.0f), Lanes::expand (0.0f) };
    int i = 0;
    for (; i + 8 <= numSamples; i += 8)
        for (size_t k = 0; k < 2; ++k)
        {
            const auto x = lanes::loadUnaligned (data + i + 4 * (int) k);
            zeroSum[k] = zeroSum[k] + x * 0.0f;
            peak[k] = Lanes::max (peak[k], magnitude (x));
        }

    auto sum = zeroSum[0] + zeroSum[1];
    auto top = Lanes::max (peak[0], peak[1]);
    float tailSum = 0.0f, tailPeak = 0.0f;
    // Takes the up to seven samples left over from the groups of eight.
    for (; i < numSamples; ++i)
    {
        tailSum += data[i] * 0.0f;
        tailPeak = std::max (tailPeak, std::abs (data[i]));
    }
    const auto total = sum.get (0) + sum.get (1) + sum.get (2) + sum.get (3) + tailSum;
    const auto largest = std::max ({ top.get (0), top.get (1), top.get (2), top.get (3), tailPeak });
    // NaN is the one value unequal to itself. This and x·0 need strict IEEE arithmetic; fast-math
    // options may fold both away.
    return { largest, total == total };
}

float finitePeakOf (const float* data, int numSamples) noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        if (std::isfinite (data[i]))
            peak = std::max (peak, std::abs (data[i]));
    return peak;
}

float channelPeak (const float* data, int numSamples) noexcept
{
    const auto scan = scanChannel (data, numSamples);
    return scan.finite ? scan.peak : finitePeakOf (data, numSamples);
}
} // namespace

bool containsNonFinite (const float* data, int numSamples) noexcept
{
    return ! scanChannel (data, numSamples).finite;
}

void zeroNonFinite (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    // The write pointer is requested just for channels that need it, since asking for one drops
    // the buffer's cleared flag.
    for (int ch = 0; ch < numChannels; ++ch)
        if (containsNonFinite (buffer.getReadPointer (ch), numSamples))
            zeroSamplesBeyond (buffer.getWritePointer (ch), numSamples, std::numeric_limits<float>::max());
}

float zeroNonAudioAndPeak (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    if (buffer.hasBeenCleared())
        return 0.0f;

    float peak = 0.0f;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto scan = scanChannel (buffer.getReadPointer (ch), numSamples);
        if (! scan.finite || scan.peak > largestInputSample)
        {
            auto* data = buffer.getWritePointer (ch);
            zeroSamplesBeyond (data, numSamples, largestInputSample);
            // The scanned peak predates the zeroing, so it is taken again: 0.5, NaN, 2e6 becomes
            // 0.5, 0, 0 with peak 0.5.
            scan.peak = finitePeakOf (data, numSamples);
        }
        peak = std::max (peak, scan.peak);
    }
    return peak;
}

float blockPeak (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    if (buffer.hasBeenCleared())
        return 0.0f;

    // The buffer is read-only here, so non-finite samples are passed over rather than replaced.
    float peak = 0.0f;
    for (int ch = 0; ch < numChannels; ++ch)
        peak = std::max (peak, channelPeak (buffer.getReadPointer (ch), numSamples));
    return peak;
}
} // namespace truko
