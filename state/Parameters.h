#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/ChainParameters.h"
#include "engine/FilterMapping.h"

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
    // The pedal's oversampling, live and for offline bounces: settings of the project, like
    // the bypass, outside presets and the A/B slots.
    inline constexpr const char* oversampling       = "oversampling";
    inline constexpr const char* renderOversampling = "renderOversampling";
    // Added after the first release: documents from before have no word of it and load as "Off".
    inline constexpr const char* autoLevel = "autoLevel";
}

// The value tree type of the live parameters, of preset files and of slot snapshots.
inline constexpr const char* parameterTreeType = "TRUKOParamsV1";
inline constexpr const char* filterOffSentinelsProperty = "filterOffSentinelsVersion";


// What the plug-in knows of each parameter. The table below lists them in the order a host
// sees them; the parameter layout, the processor's value cache, change tracking and the
// editor's listeners are all made from it.
enum class ParameterKind { onOff, choice, linear, highPass, lowPass };

// How change tracking compares two values: by the text shown with two decimals, as a whole
// number, or as a filter frequency (whole hertz, every off position the same).
enum class ComparedAs { twoDecimals, wholeNumber, highPass, lowPass };

struct ParameterGroupFacts
{
    const char* id;
    const char* name;
};

struct ParameterFacts
{
    const char* id;
    const char* name;
    int group;                          // index into parameterGroups()
    ParameterKind kind;
    float min, max, defaultValue;
    float interval;                     // 0: continuous
    std::array<const char*, 5> choices; // choice parameters only; unused entries are null
    RawParam cacheSlot;                 // where the processor keeps its value pointer
    int trackingBit;                    // bit in a slot's change mask; -1: not tracked
    ComparedAs comparedAs;
    bool automatable;
    const char* title;                  // what the editor calls it, to a screen reader too
    const char* unit;                   // of its numbers ("" for none)
};

inline constexpr int numParameters = 17;
const std::array<ParameterGroupFacts, 3>& parameterGroups();
const std::array<ParameterFacts, numParameters>& parameterTable();
// The facts of one parameter, or nullptr for an id that names none.
const ParameterFacts* findParameterFacts (const juce::String& id) noexcept;

// The identifiers in the order the host sees them.
const juce::StringArray& allParameterIds();

// A parameter's value as its own text shows it, with its unit after a number ("7.50",
// "-6.00 dB", "200 Hz", "OFF", "TRUKONE"): what the editor says it holds.
juce::String valueTextWithUnit (const juce::RangedAudioParameter& parameter);
// The same for another normalised value of the parameter.
juce::String valueTextWithUnit (const juce::RangedAudioParameter& parameter, float normalisedValue);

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
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace truko

using truko::createParameterLayout;
