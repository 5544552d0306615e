#pragma once

#include <array>

#include <juce_audio_processors/juce_audio_processors.h>

#include "state/Parameters.h"

namespace truko
{
inline constexpr int numTrackedParameters = 13;

// Tracked parameters in dirty-mask bit order ("bypassOn" is not tracked).
const std::array<const char*, numTrackedParameters>& trackedParameterIds();
// How each tracked parameter is compared, in the same order.
const std::array<ComparedAs, numTrackedParameters>& trackedComparisons();

// The text a value is compared by: two decimals, an integer, or "OFF" for an off filter.
// Held in a fixed buffer so that comparing costs no allocation (it runs during automation).
struct TrackingText
{
    char text[32] {};

    bool operator== (const TrackingText& other) const noexcept { return std::strcmp (text, other.text) == 0; }
    bool operator!= (const TrackingText& other) const noexcept { return ! operator== (other); }
};

TrackingText makeTrackingText (ComparedAs how, float plainValue) noexcept;
TrackingText makeTrackingText (const juce::String& parameterId, float plainValue) noexcept;
juce::String trackingText (const juce::String& parameterId, float plainValue);

// Whether two normalised values of a parameter show the same tracking text (for an unknown
// parameter: whether they differ by at most 0.000001).
bool valuesMatch (const juce::RangedAudioParameter* parameter, ComparedAs how, float a, float b) noexcept;
bool valuesMatch (const juce::RangedAudioParameter* parameter, const juce::String& parameterId, float a, float b) noexcept;

// A normalised value made safe: non-finite or negative becomes 0, above 1 becomes 1.
inline float clampNormalised (float v) noexcept { return std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : 0.0f; }

// The millisecond counter wraps: T1 is later than T2 when (T1 − T2) read as signed is positive.
inline bool isLater (juce::uint32 t1, juce::uint32 t2) noexcept { return (juce::int32) (t1 - t2) > 0; }
} // namespace truko
