/*
 * Defines the plug-in's parameters and the conversions between their values, their 0 to 1 host
 * positions and their texts. The two filter frequencies use FilterMapping, whose curves have an
 * off zone at one end of the travel: the bottom for the high-pass, the top for the low-pass. Those
 * functions become the callbacks of custom ranges and text attributes, while the other parameters
 * use linear ranges, choices or switches. Text callbacks are wrapped so that exceptions stay
 * inside the plug-in. createParameterLayout puts everything into three groups, in the same order
 * as the list from allParameterIds.
 */
#include "engine/Parameters.h"

#include <cmath>

namespace truko
{
// The same 14 IDs, in the same order, that createParameterLayout registers; a parameter added
// there needs its ID here too for the two to agree.
const juce::StringArray& allParameterIds()
{
    // Built once, on the first call, so the returned reference stays valid until the program ends.
    static const juce::StringArray ids { ParamIDs::bypassOn, ParamIDs::inputGain, ParamIDs::outputGain,
                                         ParamIDs::trukoDrive, ParamIDs::trukoSwitch, ParamIDs::trukoLevel,
                                         ParamIDs::limiterButton, ParamIDs::channelMode, ParamIDs::hpfHz,
                                         ParamIDs::lpfHz, ParamIDs::filterButton, ParamIDs::wetPolarity,
                                         ParamIDs::msDelayForPhase, ParamIDs::globalMix };
    return ids;
}

namespace FilterMapping
{
namespace
{
    // Share of the travel that means off. The frequency curve is squeezed into the remaining 0.98.
    constexpr double offFraction = 0.02;
    constexpr double hpfMid = 200.0;
    constexpr double lpfMid = 2000.0;
    constexpr double lowest = 10.0;
    constexpr double highest = 20000.0;

    // Linear from 10 Hz to the midpoint over the first half of t, exponential above it.
    double frequencyForTravel (double t, double mid)
    {
        if (t <= 0.5)
            return lowest + 2.0 * t * (mid - lowest);
        // Both branches give mid at t = 0.5, so the curve has no jump. With mid = 200, t = 0.75
        // gives 200 * 100^0.5 = 2000 Hz.
        return mid * std::pow (highest / mid, 2.0 * (t - 0.5));
    }

    // Inverse of frequencyForTravel, for a from 10 to 20000 Hz: a linear half up to mid, a
    // logarithmic half above it.
    double travelForFrequency (double a, double mid)
    {
        if (a <= mid)
            return (a - lowest) / std::max (mid - lowest, 0.0001) * 0.5;
        return std::log (a / mid) / std::log (highest / mid) * 0.5 + 0.5;
    }

    double roundHz (double v) { return std::round (v); }

    // Integer text of a frequency, or nothing when it cannot be read.
    std::optional<double> parseHz (const juce::String& trimmed)
    {
        auto v = trimmed.getDoubleValue();
        // Text after the number is ignored, so "200 Hz" reads as 200. An infinity or NaN gives no
        // value, and the callers then fall back to off.
        return std::isfinite (v) ? std::optional<double> (roundHz (v)) : std::nullopt;
    }
}

// Above the off zone the rest is stretched back to 0 to 1 first: x = 0.51 gives t = 0.49 / 0.98 =
// 0.5, hence 200 Hz.
double hpfFromNormalised (double x)
{
    x = juce::jlimit (0.0, 1.0, x);
    if (x <= offFraction)
        return hpfOffValue;
    return frequencyForTravel ((x - offFraction) / (1.0 - offFraction), hpfMid);
}

double hpfToNormalised (double hz)
{
    auto a = roundHz (hz);
    // Written as a negated comparison so that NaN, for which every comparison is false, also ends
    // up as off.
    if (! (a >= lowest))
        return 0.0;
    a = std::min (a, highest);
    if (a <= hpfMid)
        return travelForFrequency (a, hpfMid) * (1.0 - offFraction) + offFraction;
    // The logarithm can land a hair past 1 through rounding; the limit keeps the position in
    // range.
    return juce::jlimit (offFraction, 1.0, travelForFrequency (a, hpfMid) * (1.0 - offFraction) + offFraction);
}

double hpfSnap (double hz)
{
    auto a = roundHz (hz);
    if (! (a >= lowest))
        return hpfOffValue;
    return std::min (a, highest);
}

// Rounds before comparing, as hpfToText does when it prints, so a filter counted as on never shows
// less than 10.
bool isHpfOn (float hz) { return std::round (hz) >= 10.0f; }
bool isLpfOn (float hz) { return std::round (hz) <= 20000.0f; }

juce::String hpfToText (float hz)
{
    if (! isHpfOn (hz))
        return "OFF";
    return juce::String ((juce::int64) std::llround (hz));
}

float hpfFromText (const juce::String& text)
{
    auto trimmed = text.trim();
    if (trimmed.equalsIgnoreCase ("off"))
        return hpfOffValue;
    auto a = parseHz (trimmed).value_or (hpfOffValue);
    if (a < lowest)
        return hpfOffValue;
    return (float) std::min (a, highest);
}

// Mirror image of the high-pass: the off zone is the top 0.02, so the curve starts at x = 0 and
// needs no offset. x = 0.49 gives t = 0.5, hence 2000 Hz.
double lpfFromNormalised (double x)
{
    x = juce::jlimit (0.0, 1.0, x);
    if (x >= 1.0 - offFraction)
        return lpfOffValue;
    return frequencyForTravel (x / (1.0 - offFraction), lpfMid);
}

double lpfToNormalised (double hz)
{
    auto a = roundHz (hz);
    // NaN fails this test as well and goes to the off end, here 1.
    if (! (a <= highest))
        return 1.0;
    a = std::max (a, lowest);
    if (a <= lpfMid)
        return travelForFrequency (a, lpfMid) * (1.0 - offFraction);
    return juce::jlimit (0.0, 1.0 - offFraction, travelForFrequency (a, lpfMid) * (1.0 - offFraction));
}

// Only the top end means off. Values below 10 Hz are raised to 10, whereas hpfSnap turns them off.
double lpfSnap (double hz)
{
    auto a = roundHz (hz);
    if (! (a <= highest))
        return lpfOffValue;
    return juce::jlimit (lowest, highest, a);
}

juce::String lpfToText (float hz)
{
    if (! isLpfOn (hz))
        return "OFF";
    return juce::String ((juce::int64) std::llround (hz));
}

float lpfFromText (const juce::String& text)
{
    auto trimmed = text.trim();
    if (trimmed.equalsIgnoreCase ("off"))
        return lpfOffValue;
    auto a = parseHz (trimmed).value_or (lpfOffValue);
    if (a > highest)
        return lpfOffValue;
    return (float) juce::jlimit (lowest, highest, a);
}
} // namespace FilterMapping

namespace
{
using Range = juce::NormalisableRange<float>;

// The callbacks are, in order, position to value, value to position and snap. They ignore the
// start and end passed to them, so changing these bounds alone does not move the curve.
Range hpfRange()
{
    return Range (0.0f, 20000.0f,
                  [] (float, float, float x) { return (float) FilterMapping::hpfFromNormalised (x); },
                  [] (float, float, float v) { return (float) FilterMapping::hpfToNormalised (v); },
                  [] (float, float, float v) { return (float) FilterMapping::hpfSnap (v); });
}

Range lpfRange()
{
    // The end lies 1 above the highest real frequency, which leaves room for a value that isLpfOn
    // counts as off.
    return Range (10.0f, 20001.0f,
                  [] (float, float, float x) { return (float) FilterMapping::lpfFromNormalised (x); },
                  [] (float, float, float v) { return (float) FilterMapping::lpfToNormalised (v); },
                  [] (float, float, float v) { return (float) FilterMapping::lpfSnap (v); });
}

// The 0 is JUCE's version hint, the same for every parameter.
juce::ParameterID pid (const char* id) { return juce::ParameterID { id, 0 }; }

// Hosts ask for parameter texts across the plug-in boundary, where no exception may pass: a
// conversion that fails (out of memory) gives an empty text, or the value that unreadable text
// gives.
template <typename Value>
std::function<juce::String (Value, int)> guardedToText (std::function<juce::String (Value, int)> toText)
{
    // The function is moved into the returned lambda, which owns it for as long as the parameter
    // keeps the callback.
    return [toText = std::move (toText)] (Value v, int maximumLength) -> juce::String
    {
        try { return toText (v, maximumLength); }
        catch (...) { return {}; }
    };
}

// Callers name Value explicitly, because it cannot be deduced from a lambda; once it is fixed, the
// lambda converts to std::function.
template <typename Value>
std::function<Value (const juce::String&)> guardedFromText (std::function<Value (const juce::String&)> fromText,
                                                            Value unreadable)
{
    return [fromText = std::move (fromText), unreadable] (const juce::String& text) -> Value
    {
        try { return fromText (text); }
        catch (...) { return unreadable; }
    };
}

// Numbers with two decimals, cut to the length the host allows; unreadable text reads as 0.
juce::AudioParameterFloatAttributes twoDecimalTexts()
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction (guardedToText<float> ([] (float v, int maximumLength)
        {
            juce::String text (v, 2);
            // A maximum length of zero or less is taken as no limit.
            return maximumLength > 0 ? text.substring (0, maximumLength) : text;
        }))
        .withValueFromStringFunction (guardedFromText<float> ([] (const juce::String& t) { return t.getFloatValue(); }, 0.0f));
}

juce::AudioParameterFloatAttributes filterTexts (juce::String (*toText) (float), float (*fromText) (const juce::String&))
{
    // The fallback for a failed conversion is worked out here, once, by parsing an empty text, so
    // the catch branch need not call the parser again. The host's maximum length is not used for
    // these short texts.
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction (guardedToText<float> ([toText] (float v, int) { return toText (v); }))
        .withValueFromStringFunction (guardedFromText<float> (fromText, fromText ({})));
}

// A linear range. Without an interval a host's value arrives as it is sent (no snapping).
std::unique_ptr<juce::AudioParameterFloat> plainFloat (const char* id, const char* name,
                                                       float min, float max, float def, float interval = 0.0f)
{
    return std::make_unique<juce::AudioParameterFloat> (pid (id), name, Range (min, max, interval), def, twoDecimalTexts());
}

// The choice names; text that names no choice reads as index -1 (the first choice).
std::unique_ptr<juce::AudioParameterChoice> choice (const char* id, const char* name, const juce::StringArray& choices)
{
    // Both lambdas keep their own copy of the names, since they outlive this call. An index
    // outside the list gives an empty text, and the lookup by name is case-sensitive.
    return std::make_unique<juce::AudioParameterChoice> (
        pid (id), name, choices, 0,
        juce::AudioParameterChoiceAttributes()
            .withStringFromValueFunction (guardedToText<int> ([choices] (int index, int) { return choices[index]; }))
            .withValueFromStringFunction (guardedFromText<int> ([choices] (const juce::String& t) { return choices.indexOf (t); }, -1)));
}

// "On" / "Off"; on, yes, true (or a non-zero number) read as on.
std::unique_ptr<juce::AudioParameterBool> onOff (const char* id, const char* name)
{
    return std::make_unique<juce::AudioParameterBool> (
        pid (id), name, false,
        juce::AudioParameterBoolAttributes()
            .withStringFromValueFunction (guardedToText<bool> ([] (bool on, int) { return juce::String (on ? "On" : "Off"); }))
            .withValueFromStringFunction (guardedFromText<bool> ([] (const juce::String& text)
            {
                const auto lower = text.toLowerCase();
                for (auto* on : { "on", "yes", "true" })
                    if (lower == on)
                        return true;
                for (auto* off : { "off", "no", "false" })
                    if (lower == off)
                        return false;
                // Reached by text that is none of the six words. "1" reads as on; other words have
                // no leading number, count as 0 and read as off.
                return text.getIntValue() != 0;
            }, false)));
}

std::unique_ptr<juce::AudioProcessorParameterGroup> makeGroup (const char* id, const char* name)
{
    // The "/" is the separator JUCE puts between group names when it joins them into a path.
    return std::make_unique<juce::AudioProcessorParameterGroup> (id, name, "/");
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace ParamIDs;

    auto general = makeGroup ("general", "General");
    general->addChild (onOff (bypassOn, "Bypass"));
    general->addChild (plainFloat (inputGain, "Input", -30.0f, 30.0f, 0.0f));
    general->addChild (plainFloat (outputGain, "Output", -30.0f, 30.0f, 0.0f));

    auto pedal = makeGroup ("truko", "Pedal");
    pedal->addChild (plainFloat (trukoDrive, "Drive", 0.0f, 10.0f, 5.0f));
    pedal->addChild (choice (trukoSwitch, "Mode", { "TRUKO", "TRUKONE" }));
    pedal->addChild (plainFloat (trukoLevel, "Level", -24.0f, 24.0f, 0.0f));

    auto advanced = makeGroup ("advanced", "Advanced");
    advanced->addChild (choice (limiterButton, "Limiter Mode", { "Off", "Safe", "Aggro" }));
    advanced->addChild (choice (channelMode, "Channel Mode (ignored in mono)", { "Stereo", "Dual Mono" }));
    // The filters bypass plainFloat because they need the curved range and the texts that can say
    // OFF. Both start switched off.
    advanced->addChild (std::make_unique<juce::AudioParameterFloat> (
        pid (hpfHz), "HPF", hpfRange(), hpfOffValue,
        filterTexts (FilterMapping::hpfToText, FilterMapping::hpfFromText)));
    advanced->addChild (std::make_unique<juce::AudioParameterFloat> (
        pid (lpfHz), "LPF", lpfRange(), lpfOffValue,
        filterTexts (FilterMapping::lpfToText, FilterMapping::lpfFromText)));
    advanced->addChild (choice (filterButton, "Filters Placement", { "Pre Pedal", "Post Pedal" }));
    advanced->addChild (onOff (wetPolarity, "Phase Flip"));
    // The only float here with an interval: values snap to steps of 0.01 ms, which matches the two
    // decimals shown.
    advanced->addChild (plainFloat (msDelayForPhase, "Delay (ms)", 0.0f, 6.0f, 0.0f, 0.01f));
    advanced->addChild (plainFloat (globalMix, "Global Mix", 0.0f, 100.0f, 100.0f));

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The groups own their parameters, and the moves hand that ownership to the layout; the three
    // pointers are empty afterwards.
    layout.add (std::move (general), std::move (pedal), std::move (advanced));
    return layout;
}
} // namespace truko
