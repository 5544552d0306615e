#pragma once

#include <array>
#include <atomic>
#include <cmath>

#include <juce_core/juce_core.h>

namespace truko
{
// The choices of the pedal, the limiter and the channel handling, as the parameters number them.
enum class Voicing { truko = 0, trukone = 1 };
enum class LimiterMode { off = 0, safe = 1, aggro = 2 };
enum class ChannelMode { stereo = 0, dualMono = 1 };

// The parameter values one audio block works with, read once from the parameter atomics
// and made safe: non-finite values fall back to defaults, values are clamped to their ranges.
struct ChainParameters
{
    float inputGainDb = 0.0f;
    float drive = 5.0f;
    Voicing voicing = Voicing::truko;
    float levelDb = 0.0f;
    float outputGainDb = 0.0f;
    bool bypass = false;
    LimiterMode limiterMode = LimiterMode::off;
    ChannelMode channelMode = ChannelMode::stereo;
    bool postPlacement = false;
    float hpfHz = 0.0f;
    float lpfHz = 20001.0f;
    bool polarityFlip = false;
    float delayMs = 0.0f;
    float mix = 1.0f;           // 0 … 1
    bool autoLevel = false;
};

// The order in which the processor caches the raw parameter pointers.
enum class RawParam
{
    inputGain, trukoDrive, trukoSwitch, trukoLevel, outputGain, bypassOn, limiterButton,
    channelMode, filterButton, hpfHz, lpfHz, wetPolarity, msDelayForPhase, globalMix,
    oversampling, renderOversampling, autoLevel, count
};

using RawParameterValues = std::array<std::atomic<float>*, (size_t) RawParam::count>;

namespace ParameterSanitising
{
    inline float finiteOr (float v, float fallback) { return std::isfinite (v) ? v : fallback; }

    inline float clampedFloat (float v, float fallback, float lo, float hi)
    {
        return juce::jlimit (lo, hi, finiteOr (v, fallback));
    }

    inline int choiceIndex (float v, int fallback, int maxIndex)
    {
        if (! std::isfinite (v))
            return fallback;
        return juce::jlimit (0, maxIndex, (int) std::lround (v));
    }

    inline float gainDbToLinear (float db) { return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f); }

    // g = inputGain clamped to [-30, 30], a non-finite value counting as 0.
    inline float inputGainDb (float v) { return clampedFloat (v, 0.0f, -30.0f, 30.0f); }
}

inline ChainParameters readChainParameters (const RawParameterValues& raw)
{
    using namespace ParameterSanitising;
    auto get = [&raw] (RawParam p) { return raw[(size_t) p]->load (std::memory_order_relaxed); };

    ChainParameters c;
    c.mix = juce::jlimit (0.0f, 1.0f, clampedFloat (get (RawParam::globalMix), 100.0f, 0.0f, 100.0f) / 100.0f);
    c.bypass = finiteOr (get (RawParam::bypassOn), 0.0f) > 0.5f;
    c.limiterMode = static_cast<LimiterMode> (choiceIndex (get (RawParam::limiterButton), 0, 2));
    c.channelMode = static_cast<ChannelMode> (choiceIndex (get (RawParam::channelMode), 0, 1));
    c.postPlacement = choiceIndex (get (RawParam::filterButton), 0, 1) != 0;
    c.lpfHz = clampedFloat (get (RawParam::lpfHz), 20001.0f, 10.0f, 20001.0f);
    c.hpfHz = clampedFloat (get (RawParam::hpfHz), 0.0f, 0.0f, 20000.0f);
    c.polarityFlip = std::lround (finiteOr (get (RawParam::wetPolarity), 0.0f)) != 0;
    c.delayMs = clampedFloat (get (RawParam::msDelayForPhase), 0.0f, 0.0f, 6.0f);
    c.drive = clampedFloat (get (RawParam::trukoDrive), 5.0f, 0.0f, 10.0f);
    c.voicing = choiceIndex (get (RawParam::trukoSwitch), 0, 1) != 0 ? Voicing::trukone : Voicing::truko;
    c.inputGainDb = inputGainDb (get (RawParam::inputGain));
    c.outputGainDb = clampedFloat (get (RawParam::outputGain), 0.0f, -30.0f, 30.0f);
    c.levelDb = clampedFloat (get (RawParam::trukoLevel), 0.0f, -24.0f, 24.0f);
    c.autoLevel = std::lround (finiteOr (get (RawParam::autoLevel), 0.0f)) != 0;
    return c;
}
} // namespace truko
