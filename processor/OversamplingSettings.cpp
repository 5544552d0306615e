/*
 * Turns the two oversampling choices into a factor, a quality and one common latency. Each choice
 * becomes a live and a render candidate, and the larger of their latencies is reported. setupFor
 * reads a table that prepare must have filled for the current host rate; the static
 * reportedLatency computes its figures directly and needs no prepare.
 */
#include "processor/OversamplingSettings.h"

#include "engine/ChainParameters.h"

namespace truko
{
OversamplingSettings::Choice OversamplingSettings::fromParameterValues (float liveValue, float renderValue) noexcept
{
    using namespace ParameterSanitising;
    return { choiceIndex (liveValue, 0, numLiveChoices - 1), choiceIndex (renderValue, 0, numRenderChoices - 1) };
}

void OversamplingSettings::prepare (double hostRate)
{
    for (auto quality : { ResamplingQuality::live, ResamplingQuality::render })
        for (int k = 0; k < numFactors; ++k)
            latencies[(size_t) quality][(size_t) k] = Oversampler::latencyFor (hostRate, 1 << k, quality);
}

OversamplingSettings::Candidate OversamplingSettings::liveCandidate (Choice choice) noexcept
{
    return { std::clamp (choice.live, 0, 3), ResamplingQuality::live };
}

OversamplingSettings::Candidate OversamplingSettings::renderCandidate (Choice choice) noexcept
{
    // With live 3 and render 0, a bounce runs at 8x in live quality, so both candidates have equal
    // latency.
    if (choice.render <= 0)
        return liveCandidate (choice);   // "Same"
    // The index doubles as the exponent: render 4 gives 1 << 4 = 16x.
    return { std::clamp (choice.render, 1, 4), ResamplingQuality::render };
}

int OversamplingSettings::latencyOf (const Candidate& c) const noexcept
{
    return latencies[(size_t) c.quality][(size_t) c.exponent];
}

int OversamplingSettings::reportedLatency (Choice choice) const noexcept
{
    return std::max (latencyOf (liveCandidate (choice)), latencyOf (renderCandidate (choice)));
}

int OversamplingSettings::reportedLatency (double hostRate, Choice choice)
{
    auto latencyOf = [hostRate] (const Candidate& c) { return Oversampler::latencyFor (hostRate, c.factor(), c.quality); };
    return std::max (latencyOf (liveCandidate (choice)), latencyOf (renderCandidate (choice)));
}

OversamplingSetup OversamplingSettings::setupFor (Choice choice, bool offline) const noexcept
{
    const auto c = offline ? renderCandidate (choice) : liveCandidate (choice);
    // The latency covers both candidates, so it stays the same when offline changes.
    return { c.factor(), c.quality, reportedLatency (choice) };
}
} // namespace truko
