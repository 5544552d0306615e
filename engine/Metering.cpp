#include "engine/Metering.h"

#include <cmath>

namespace truko
{
float meterScale (float db)
{
    const auto d = juce::jlimit (-80.0f, 0.0f, db);
    const auto c = juce::jlimit (0.0f, 1.0f, (d + 30.0f) / 12.0f);
    const auto lo = (d + 80.0f) / 112.0f;
    const auto hi = (d + 24.0f) / 48.0f + 0.5f;
    auto result = lo + c * c * (3.0f - 2.0f * c) * (hi - lo);
    if (! std::isfinite (result) || result < 0.0f)
        return 0.0f;
    return std::min (result, 1.0f);
}

float meterPositionForPeak (float peak, float offsetDb)
{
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
        factor = (sampleRate > 1.0 && numSamples > 0) ? (float) std::exp (-((double) numSamples / sampleRate) / 0.1) : 1.0f;
    }
    return factor;
}

float foldBlockPeak (float heldPeak, float blockValue, float k) noexcept
{
    auto v = blockValue;
    if (! std::isfinite (v) || v < 0.0f)
        v = 0.0f;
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

bool containsNonFinite (const float* data, int numSamples) noexcept
{
    // Independent lanes let the compiler vectorise without reordering a float sum.
    constexpr int lanes = 8;
    float lane[lanes] = {};
    int i = 0;
    for (; i + lanes <= numSamples; i += lanes)
        for (int k = 0; k < lanes; ++k)
            lane[k] += data[i + k] * 0.0f;

    float sum = 0.0f;
    for (; i < numSamples; ++i)
        sum += data[i] * 0.0f;
    for (auto v : lane)
        sum += v;
    return sum != sum;
}

void zeroNonFinite (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        if (! containsNonFinite (buffer.getReadPointer (ch), numSamples))
            continue;
        auto* data = buffer.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (data[i]))
                data[i] = 0.0f;
    }
}

namespace
{
float channelPeak (const float* data, int numSamples) noexcept
{
    if (! containsNonFinite (data, numSamples))
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (data, numSamples);
        return std::max (std::abs (range.getStart()), std::abs (range.getEnd()));
    }

    float peak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        if (std::isfinite (data[i]))
            peak = std::max (peak, std::abs (data[i]));
    return peak;
}
} // namespace

float finiteBlockPeak (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    if (buffer.hasBeenCleared())
        return 0.0f;

    float peak = 0.0f;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (ch), numSamples);
        peak = std::max ({ peak, std::abs (range.getStart()), std::abs (range.getEnd()) });
    }
    return peak;
}

float blockPeak (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    if (buffer.hasBeenCleared())
        return 0.0f;

    float peak = 0.0f;
    for (int ch = 0; ch < numChannels; ++ch)
        peak = std::max (peak, channelPeak (buffer.getReadPointer (ch), numSamples));
    return peak;
}
} // namespace truko
