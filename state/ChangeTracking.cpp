#include "state/ChangeTracking.h"

#include "state/Parameters.h"

#include <cstdio>

namespace truko
{
const std::array<const char*, numTrackedParameters>& trackedParameterIds()
{
    static const std::array<const char*, numTrackedParameters> ids = []
    {
        std::array<const char*, numTrackedParameters> list {};
        for (const auto& facts : parameterTable())
            if (facts.trackingBit >= 0 && facts.trackingBit < numTrackedParameters)
                list[(size_t) facts.trackingBit] = facts.id;
        return list;
    }();
    return ids;
}

const std::array<ComparedAs, numTrackedParameters>& trackedComparisons()
{
    static const std::array<ComparedAs, numTrackedParameters> comparisons = []
    {
        std::array<ComparedAs, numTrackedParameters> list {};
        for (const auto& facts : parameterTable())
            if (facts.trackingBit >= 0 && facts.trackingBit < numTrackedParameters)
                list[(size_t) facts.trackingBit] = facts.comparedAs;
        return list;
    }();
    return comparisons;
}

namespace
{
    ComparedAs comparedAsFor (const juce::String& id) noexcept
    {
        const auto* facts = findParameterFacts (id);
        return facts != nullptr ? facts->comparedAs : ComparedAs::twoDecimals;
    }
}

TrackingText makeTrackingText (ComparedAs how, float x) noexcept
{
    TrackingText t;
    const auto integer = [&] { std::snprintf (t.text, sizeof (t.text), "%d", juce::roundToInt (x)); };
    const auto off = [&] { std::snprintf (t.text, sizeof (t.text), "OFF"); };

    switch (how)
    {
        case ComparedAs::twoDecimals: std::snprintf (t.text, sizeof (t.text), "%.2f", (double) x); break;
        case ComparedAs::wholeNumber: integer(); break;
        case ComparedAs::highPass:    FilterMapping::isHpfOn (x) ? integer() : off(); break;
        case ComparedAs::lowPass:     FilterMapping::isLpfOn (x) ? integer() : off(); break;
    }
    return t;
}

TrackingText makeTrackingText (const juce::String& id, float x) noexcept
{
    return makeTrackingText (comparedAsFor (id), x);
}

juce::String trackingText (const juce::String& id, float x)
{
    return makeTrackingText (id, x).text;
}

bool valuesMatch (const juce::RangedAudioParameter* parameter, ComparedAs how, float a, float b) noexcept
{
    if (parameter == nullptr)
        return std::abs (a - b) <= 0.000001f;
    return makeTrackingText (how, parameter->convertFrom0to1 (a)) == makeTrackingText (how, parameter->convertFrom0to1 (b));
}

bool valuesMatch (const juce::RangedAudioParameter* parameter, const juce::String& id, float a, float b) noexcept
{
    return valuesMatch (parameter, comparedAsFor (id), a, b);
}
} // namespace truko
