#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace truko
{
// Parameter identifiers: saved states, preset files and hosts rely on these strings.
namespace ParamIDs
{
    inline constexpr const char* bypassOn        = "bypassOn";
    inline constexpr const char* inputGain       = "inputGain";
    inline constexpr const char* outputGain      = "outputGain";
    inline constexpr const char* trukoDrive      = "trukoDrive";
    inline constexpr const char* trukoSwitch     = "trukoSwitch";
    inline constexpr const char* trukoLevel      = "trukoLevel";
    inline constexpr const char* limiterButton   = "limiterButton";
    inline constexpr const char* channelMode     = "channelMode";
    inline constexpr const char* hpfHz           = "hpfHz";
    inline constexpr const char* lpfHz           = "lpfHz";
    inline constexpr const char* filterButton    = "filterButton";
    inline constexpr const char* wetPolarity     = "wetPolarity";
    inline constexpr const char* msDelayForPhase = "msDelayForPhase";
    inline constexpr const char* globalMix       = "globalMix";
}

// The value tree type of the live parameters, of preset files and of slot snapshots.
inline constexpr const char* parameterTreeType = "TRUKOParamsV1";
inline constexpr const char* filterOffSentinelsProperty = "filterOffSentinelsVersion";

// Off values of the two filters (ordinary positions of their parameters).
inline constexpr float hpfOffValue = 0.0f;
inline constexpr float lpfOffValue = 20001.0f;

// The fourteen identifiers in the order the host sees them.
const juce::StringArray& allParameterIds();

// The normalised mappings and texts of the two filter-frequency parameters.
namespace FilterMapping
{
    double hpfFromNormalised (double x);
    double hpfToNormalised (double hz);
    double hpfSnap (double hz);
    juce::String hpfToText (float hz);
    float hpfFromText (const juce::String& text);

    double lpfFromNormalised (double x);
    double lpfToNormalised (double hz);
    double lpfSnap (double hz);
    juce::String lpfToText (float hz);
    float lpfFromText (const juce::String& text);

    bool isHpfOn (float hz);   // rounded value at least 10 Hz
    bool isLpfOn (float hz);   // rounded value at most 20000 Hz
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace truko

using truko::createParameterLayout;
