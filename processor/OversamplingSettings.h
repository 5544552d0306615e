#pragma once

#include <array>

#include "engine/SignalChain.h"

namespace truko
{
// What the two oversampling parameters ask of the engine at one host rate: the pedal's setup
// for live playback or an offline bounce, and the one latency the plug-in reports for both
// (the smaller padded to the larger, so that a bounce lines up as playback does).
class OversamplingSettings
{
public:
    // The parameters' choice indices: live "Off", "2x", "4x", "8x"; render "Same", "2x", "4x",
    // "8x", "16x".
    struct Choice
    {
        int live = 0, render = 0;
    };
    static constexpr int numLiveChoices = 4, numRenderChoices = 5;

    static Choice fromParameterValues (float liveValue, float renderValue) noexcept;

    // Works out every setup's latency for the host rate, for the audio thread to look up.
    void prepare (double hostRate);

    // What the audio runs with; offline: the host renders faster than real time.
    OversamplingSetup setupFor (Choice choice, bool offline) const noexcept;

    // The latency the plug-in reports at a host rate, worked out afresh (for the thread that
    // tells the host; the same as the audio thread's setup holds once prepared at that rate).
    static int reportedLatency (double hostRate, Choice choice);

private:
    static constexpr int numFactors = 5;   // 1, 2, 4, 8, 16
    struct Candidate
    {
        int exponent;   // the factor is 2 to this power
        ResamplingQuality quality;

        int factor() const noexcept { return 1 << exponent; }
    };
    static Candidate liveCandidate (Choice choice) noexcept;
    static Candidate renderCandidate (Choice choice) noexcept;
    int latencyOf (const Candidate& c) const noexcept;
    int reportedLatency (Choice choice) const noexcept;

    std::array<std::array<int, numFactors>, 2> latencies {};   // [quality][log2 factor]
};
} // namespace truko
