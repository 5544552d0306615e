#include "state/ChangeTracking.h"

#include "engine/Parameters.h"

#include <cstdio>

namespace truko
{
const std::array<const char*, numTrackedParameters>& trackedParameterIds()
{
    using namespace ParamIDs;
    static const std::array<const char*, numTrackedParameters> ids { inputGain, trukoDrive, trukoSwitch, trukoLevel,
                                                                     outputGain, limiterButton, channelMode, hpfHz,
                                                                     lpfHz, filterButton, wetPolarity,
                                                                     msDelayForPhase, globalMix };
    return ids;
}

namespace
{
    enum class TextKind { twoDecimals, integer, hpf, lpf };

    TextKind kindOf (const juce::String& id) noexcept
    {
        using namespace ParamIDs;
        if (id == hpfHz) return TextKind::hpf;
        if (id == lpfHz) return TextKind::lpf;
        if (id == trukoSwitch || id == limiterButton || id == channelMode || id == filterButton
            || id == wetPolarity || id == globalMix)
            return TextKind::integer;
        return TextKind::twoDecimals;
    }
}

TrackingText makeTrackingText (const juce::String& id, float x) noexcept
{
    TrackingText t;
    const auto integer = [&] { std::snprintf (t.text, sizeof (t.text), "%d", juce::roundToInt (x)); };
    const auto off = [&] { std::snprintf (t.text, sizeof (t.text), "OFF"); };

    switch (kindOf (id))
    {
        case TextKind::twoDecimals: std::snprintf (t.text, sizeof (t.text), "%.2f", (double) x); break;
        case TextKind::integer:     integer(); break;
        case TextKind::hpf:         std::round (x) < 10.0f ? off() : integer(); break;
        case TextKind::lpf:         std::round (x) > 20000.0f ? off() : integer(); break;
    }
    return t;
}

juce::String trackingText (const juce::String& id, float x)
{
    return makeTrackingText (id, x).text;
}

bool valuesMatch (const juce::RangedAudioParameter* parameter, const juce::String& id, float a, float b) noexcept
{
    if (parameter == nullptr)
        return std::abs (a - b) <= 0.000001f;
    return makeTrackingText (id, parameter->convertFrom0to1 (a)) == makeTrackingText (id, parameter->convertFrom0to1 (b));
}
} // namespace truko
