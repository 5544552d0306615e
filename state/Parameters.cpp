/*
 * Describes the plug-in's parameters in one table and builds the host-facing layout from it. Each
 * row gives a parameter's kind, range, texts, group and tracking data; createParameterLayout picks
 * a builder by kind and puts the result in its group. The two filters have their own mapping
 * between knob travel and hertz, with a small zone at one end that means off. Text conversions
 * handed to the host are wrapped so that an exception ends in a fallback value. Other code finds a
 * row by id or walks the table, so a new parameter starts with a row here.
 */
#include "state/Parameters.h"

#include <cmath>

namespace truko
{
// The position in this array is the group number used in the table, and createParameterLayout adds
// the groups in the same order.
const std::array<ParameterGroupFacts, 3>& parameterGroups()
{
    static const std::array<ParameterGroupFacts, 3> groups { { { "general", "General" },
                                                               { "truko", "Pedal" },
                                                               { "advanced", "Advanced" } } };
    return groups;
}

// The host sees the parameters group by group, and within a group in row order. Cache slot and
// tracking bit are written out in each row rather than taken from its position, so moving a row
// does not change them. A changed tracking bit would give another meaning to the bits of a saved
// dirty mask.
const std::array<ParameterFacts, numParameters>& parameterTable()
{
    using namespace ParamIDs;
    using K = ParameterKind;
    using C = ComparedAs;
    // These must match the positions in parameterGroups(), since createParameterLayout uses them
    // as array indices without a check.
    constexpr int general = 0, pedal = 1, advanced = 2;
    static const std::array<ParameterFacts, numParameters> table { {
        // id, name, group, kind, min, max, default, step, choices, cache slot, tracking bit, compared as, automatable, title, unit
        { bypassOn,        "Bypass",                          general,  K::onOff,    0.0f,   1.0f,     0.0f,        0.0f,  {},                               RawParam::bypassOn,        -1, C::wholeNumber, true, "Bypass", "" },
        { inputGain,       "Input",                           general,  K::linear,  -30.0f,  30.0f,    0.0f,        0.0f,  {},                               RawParam::inputGain,        0, C::twoDecimals, true, "Input", "dB" },
        { outputGain,      "Output",                          general,  K::linear,  -30.0f,  30.0f,    0.0f,        0.0f,  {},                               RawParam::outputGain,       4, C::twoDecimals, true, "Output", "dB" },
        { trukoDrive,      "Drive",                           pedal,    K::linear,   0.0f,   10.0f,    5.0f,        0.0f,  {},                               RawParam::trukoDrive,       1, C::twoDecimals, true, "Drive", "" },
        { trukoSwitch,     "Mode",                            pedal,    K::choice,   0.0f,   1.0f,     0.0f,        0.0f,  { "TRUKO", "TRUKONE" },           RawParam::trukoSwitch,      2, C::wholeNumber, true, "Voicing", "" },
        { trukoLevel,      "Level",                           pedal,    K::linear,  -24.0f,  24.0f,    0.0f,        0.0f,  {},                               RawParam::trukoLevel,       3, C::twoDecimals, true, "Level", "dB" },
        { limiterButton,   "Limiter Mode",                    advanced, K::choice,   0.0f,   2.0f,     0.0f,        0.0f,  { "Off", "Safe", "Aggro" },       RawParam::limiterButton,    5, C::wholeNumber, true, "Limiter mode", "" },
        { channelMode,     "Channel Mode (ignored in mono)",  advanced, K::choice,   0.0f,   1.0f,     0.0f,        0.0f,  { "Stereo", "Dual Mono" },        RawParam::channelMode,      6, C::wholeNumber, true, "Limiter channels", "" },
        { hpfHz,           "HPF",                             advanced, K::highPass, 0.0f,   20000.0f, hpfOffValue, 0.0f,  {},                               RawParam::hpfHz,            7, C::highPass, true, "High-pass filter", "Hz" },
        { lpfHz,           "LPF",                             advanced, K::lowPass,  10.0f,  20001.0f, lpfOffValue, 0.0f,  {},                               RawParam::lpfHz,            8, C::lowPass, true, "Low-pass filter", "Hz" },
        { filterButton,    "Filters Placement",               advanced, K::choice,   0.0f,   1.0f,     0.0f,        0.0f,  { "Pre Pedal", "Post Pedal" },    RawParam::filterButton,     9, C::wholeNumber, true, "Filter placement", "" },
        { wetPolarity,     "Phase Flip",                      advanced, K::onOff,    0.0f,   1.0f,     0.0f,        0.0f,  {},                               RawParam::wetPolarity,     10, C::wholeNumber, true, "Phase flip", "" },
        { msDelayForPhase, "Delay (ms)",                      advanced, K::linear,   0.0f,   6.0f,     0.0f,        0.01f, {},                               RawParam::msDelayForPhase, 11, C::twoDecimals, true, "Delay", "ms" },
        { globalMix,       "Global Mix",                      advanced, K::linear,   0.0f,   100.0f,   100.0f,      0.0f,  {},                               RawParam::globalMix,       12, C::wholeNumber, true, "Mix", "%" },
        // Not automatable: they change the reported latency.
        { oversampling,    "Oversampling",                    advanced, K::choice,   0.0f,   3.0f,     0.0f,        0.0f,  { "Off", "2x", "4x", "8x" },      RawParam::oversampling,    -1, C::wholeNumber, false, "HQ oversampling", "" },
        { renderOversampling, "Render Oversampling",          advanced, K::choice,   0.0f,   4.0f,     0.0f,        0.0f,  { "Same", "2x", "4x", "8x", "16x" }, RawParam::renderOversampling, -1, C::wholeNumber, false, "Bounce oversampling", "" },
        // Appended: a host's list keeps the order it had.
        { autoLevel,       "Auto Level",                      advanced, K::onOff,    0.0f,   1.0f,     0.0f,        0.0f,  {},                               RawParam::autoLevel,       13, C::wholeNumber, true, "Auto Level", "" },
    } };
    return table;
}

// A plain search through the rows. An id the table does not hold gives nullptr, which callers have
// to test for.
const ParameterFacts* findParameterFacts (const juce::String& id) noexcept
{
    for (const auto& facts : parameterTable())
        if (id == facts.id)
            return &facts;
    return nullptr;
}

juce::String valueTextWithUnit (const juce::RangedAudioParameter& parameter)
{
    return valueTextWithUnit (parameter, parameter.getValue());
}

juce::String valueTextWithUnit (const juce::RangedAudioParameter& parameter, float normalisedValue)
{
    const auto text = parameter.getText (normalisedValue, 0);
    const auto* facts = findParameterFacts (parameter.paramID);
    const juce::String unit = facts != nullptr ? facts->unit : "";
    // A word the parameter shows ("OFF") takes no unit.
    const auto isNumber = text.isNotEmpty() && juce::String ("-+0123456789.").containsChar (text[0]);
    return unit.isNotEmpty() && isNumber ? text + " " + unit : text;
}

// Built once, in row order, and it includes the parameters that are not tracked, such as the
// bypass.
const juce::StringArray& allParameterIds()
{
    static const juce::StringArray ids = []
    {
        juce::StringArray list;
        for (const auto& facts : parameterTable())
            list.add (facts.id);
        return list;
    }();
    return ids;
}

namespace FilterMapping
{
namespace
{
    // The off zone takes 2 % of the travel: the bottom for the high-pass and the top for the
    // low-pass. The two mid values are the frequencies halfway along the remaining 98 %.
    constexpr double offFraction = 0.02;
    constexpr double hpfMid = 200.0;
    constexpr double lpfMid = 2000.0;
    constexpr double lowest = 10.0;
    constexpr double highest = 20000.0;

    // Linear from 10 Hz to the midpoint over the first half of t, exponential above it.
    double frequencyForTravel (double t, double mid)
    {
        // With a midpoint of 200 Hz, t = 0.25 gives 10 + 0.5 * 190 = 105 Hz.
        if (t <= 0.5)
            return lowest + 2.0 * t * (mid - lowest);
        // With the same midpoint, t = 0.75 gives 200 * 100^0.5 = 2000 Hz. At t = 0.5 both formulas
        // give the midpoint, so the curve has no jump there.
        return mid * std::pow (highest / mid, 2.0 * (t - 0.5));
    }

    // Solves the two formulas above for t, so 105 Hz gives 0.25 and 2000 Hz gives 0.75 with a
    // midpoint of 200 Hz. The frequency must be positive for the logarithm; the callers limit it
    // to 10..20000 first.
    double travelForFrequency (double a, double mid)
    {
        if (a <= mid)
            return (a - lowest) / std::max (mid - lowest, 0.0001) * 0.5;
        return std::log (a / mid) / std::log (highest / mid) * 0.5 + 0.5;
    }

    double roundHz (double v) { return std::round (v); }

    // A filter's text: whole hertz, or "OFF".
    juce::String hzText (bool on, float hz) { return on ? juce::String ((juce::int64) std::llround (hz)) : juce::String ("OFF"); }

    // Integer text of a frequency, or nothing when it cannot be read.
    std::optional<double> parseHz (const juce::String& trimmed)
    {
        auto v = trimmed.getDoubleValue();
        return std::isfinite (v) ? std::optional<double> (roundHz (v)) : std::nullopt;
    }
}

// The travel above the off zone is stretched back to 0..1 before the curve is applied. For x =
// 0.51 that is 0.49 / 0.98 = 0.5, so the result is 200 Hz; x = 0.01 lies in the zone and gives the
// off value.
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
    // Written as a negated comparison so that NaN, for which each comparison is false, also counts
    // as off. Rounding comes first: 9.6 becomes 10 and stays on, while 9.4 becomes 9 and is off.
    if (! (a >= lowest))
        return 0.0;
    a = std::min (a, highest);
    // For 200 Hz the travel is 0.5, so the result is 0.5 * 0.98 + 0.02 = 0.51.
    if (a <= hpfMid)
        return travelForFrequency (a, hpfMid) * (1.0 - offFraction) + offFraction;
    // The clamp keeps rounding errors of the logarithm from pushing the result past 1 at 20000 Hz.
    return juce::jlimit (offFraction, 1.0, travelForFrequency (a, hpfMid) * (1.0 - offFraction) + offFraction);
}

// The legal values are the off value and whole hertz from 10 to 20000. So 440.6 becomes 441, 25000
// becomes 20000 and 7 becomes off.
double hpfSnap (double hz)
{
    auto a = roundHz (hz);
    if (! (a >= lowest))
        return hpfOffValue;
    return std::min (a, highest);
}

juce::String hpfToText (float hz) { return hzText (isHpfOn (hz), hz); }

// Accepts "off" in any case, or a number at the start of the text, so "440 Hz" reads as 440. Below
// 10 means off, and above 20000 is held at 20000.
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

// The mirror image of the high-pass: the off zone is at the top, so x is divided by 0.98 without a
// shift. For x = 0.49 the travel is 0.5 and the result is 2000 Hz; x = 0.99 gives the off value.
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
    // Above 20000 after rounding means off and maps to the very end of the travel. The negated
    // comparison sends NaN the same way.
    if (! (a <= highest))
        return 1.0;
    a = std::max (a, lowest);
    // For 2000 Hz the travel is 0.5, so the result is 0.5 * 0.98 = 0.49.
    if (a <= lpfMid)
        return travelForFrequency (a, lpfMid) * (1.0 - offFraction);
    return juce::jlimit (0.0, 1.0 - offFraction, travelForFrequency (a, lpfMid) * (1.0 - offFraction));
}

// Here the open side is the top: 20001 becomes off, while 20000.4 rounds to 20000 and stays on.
// Values below 10 are raised to 10 instead of switching the filter off.
double lpfSnap (double hz)
{
    auto a = roundHz (hz);
    if (! (a <= highest))
        return lpfOffValue;
    return juce::jlimit (lowest, highest, a);
}

juce::String lpfToText (float hz) { return hzText (isLpfOn (hz), hz); }

float lpfFromText (const juce::String& text)
{
    auto trimmed = text.trim();
    if (trimmed.equalsIgnoreCase ("off"))
        return lpfOffValue;
    auto a = parseHz (trimmed).value_or (lpfOffValue);
    // The two ends differ on purpose from the high-pass: "25000" means off, while "5" is raised to
    // 10 Hz.
    if (a > highest)
        return lpfOffValue;
    return (float) juce::jlimit (lowest, highest, a);
}
} // namespace FilterMapping

namespace
{
using Range = juce::NormalisableRange<float>;

// The range's own functions ignore the limits passed to them and use the constants of
// FilterMapping. The limits still matter to code that reads the start and end of the range, such
// as conformOutOfRangeValues, so they have to include the off value.
Range hpfRange (float min, float max)
{
    return Range (min, max,
                  [] (float, float, float x) { return (float) FilterMapping::hpfFromNormalised (x); },
                  [] (float, float, float v) { return (float) FilterMapping::hpfToNormalised (v); },
                  [] (float, float, float v) { return (float) FilterMapping::hpfSnap (v); });
}

Range lpfRange (float min, float max)
{
    return Range (min, max,
                  [] (float, float, float x) { return (float) FilterMapping::lpfFromNormalised (x); },
                  [] (float, float, float v) { return (float) FilterMapping::lpfToNormalised (v); },
                  [] (float, float, float v) { return (float) FilterMapping::lpfSnap (v); });
}

// The second value is the version hint, and it is 0 for all parameters.
juce::ParameterID pid (const char* id) { return juce::ParameterID { id, 0 }; }

// Hosts ask for parameter texts across the plug-in boundary, where no exception may pass: a
// conversion that fails (out of memory) gives an empty text, or the value that unreadable text
// gives.
template <typename Value>
std::function<juce::String (Value, int)> guardedToText (std::function<juce::String (Value, int)> toText)
{
    // The wrapped function is moved into the returned one, which therefore owns all it needs after
    // this call ends.
    return [toText = std::move (toText)] (Value v, int maximumLength) -> juce::String
    {
        try { return toText (v, maximumLength); }
        catch (...) { return {}; }
    };
}

template <typename Value>
std::function<Value (const juce::String&)> guardedFromText (std::function<Value (const juce::String&)> fromText,
                                                            Value unreadable)
{
    // The fallback is stored by value, so the catch branch has only to copy a finished result and
    // runs no conversion that could fail again.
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
            // A length of 0 or less means no limit. The text is cut and not rounded again:
            // "-12.50" with room for 4 becomes "-12.".
            return maximumLength > 0 ? text.substring (0, maximumLength) : text;
        }))
        .withValueFromStringFunction (guardedFromText<float> ([] (const juce::String& t) { return t.getFloatValue(); }, 0.0f));
}

juce::AudioParameterFloatAttributes filterTexts (juce::String (*toText) (float), float (*fromText) (const juce::String&))
{
    // The fallback for a failed conversion is worked out here, once, when the parameter is built.
    // The length limit from the host is not used, as these texts are at most a few characters
    // long.
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction (guardedToText<float> ([toText] (float v, int) { return toText (v); }))
        .withValueFromStringFunction (guardedFromText<float> (fromText, fromText ({})));
}

// A linear range. Without an interval a host's value arrives as it is sent (no snapping).
std::unique_ptr<juce::AudioParameterFloat> plainFloat (const char* id, const char* name,
                                                       float min, float max, float def, float interval = 0.0f)
{
    // With an interval of 0.01, as the delay has, 1.234 snaps to 1.23. The other linear rows pass
    // 0 and keep the value as sent.
    return std::make_unique<juce::AudioParameterFloat> (pid (id), name, Range (min, max, interval), def, twoDecimalTexts());
}

// The choice names; text that names no choice reads as index -1 (the first choice).
std::unique_ptr<juce::AudioParameterChoice> choice (const char* id, const char* name, const juce::StringArray& choices,
                                                    bool automatable)
{
    // The default is index 0 whatever the row's default column says, and the choice rows all hold
    // 0 there. The names are captured by value, so both text functions keep working after the
    // caller's list is gone.
    return std::make_unique<juce::AudioParameterChoice> (
        pid (id), name, choices, 0,
        juce::AudioParameterChoiceAttributes()
            .withAutomatable (automatable)
            .withStringFromValueFunction (guardedToText<int> ([choices] (int index, int) { return choices[index]; }))
            .withValueFromStringFunction (guardedFromText<int> ([choices] (const juce::String& t) { return choices.indexOf (t); }, -1)));
}

// "On" / "Off"; on, yes, true (or a non-zero number) read as on.
std::unique_ptr<juce::AudioParameterBool> onOff (const char* id, const char* name)
{
    // The default is off and does not come from the table; the rows of this kind hold 0 there.
    return std::make_unique<juce::AudioParameterBool> (
        pid (id), name, false,
        juce::AudioParameterBoolAttributes()
            .withStringFromValueFunction (guardedToText<bool> ([] (bool on, int) { return juce::String (on ? "On" : "Off"); }))
            .withValueFromStringFunction (guardedFromText<bool> ([] (const juce::String& text)
            {
                // Words are tried first, in any case of letters. What is left is read as a whole
                // number, so "2" is on, and a word not listed here gives 0 and is off.
                const auto lower = text.toLowerCase();
                for (auto* on : { "on", "yes", "true" })
                    if (lower == on)
                        return true;
                for (auto* off : { "off", "no", "false" })
                    if (lower == off)
                        return false;
                return text.getIntValue() != 0;
            }, false)));
}

std::unique_ptr<juce::AudioProcessorParameterGroup> makeGroup (const char* id, const char* name)
{
    return std::make_unique<juce::AudioProcessorParameterGroup> (id, name, "/");
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    // The groups have to exist before the loop over the rows, because each row adds its parameter
    // straight into one of them.
    std::array<std::unique_ptr<juce::AudioProcessorParameterGroup>, 3> groups;
    for (size_t g = 0; g < groups.size(); ++g)
        groups[g] = makeGroup (parameterGroups()[g].id, parameterGroups()[g].name);

    for (const auto& f : parameterTable())
    {
        auto& group = *groups[(size_t) f.group];
        // Each kind uses its own columns. Range and default are passed on for the linear and
        // filter kinds only, and the automatable flag for choices only, so a change to such a
        // column has no effect on the other kinds.
        switch (f.kind)
        {
            case ParameterKind::onOff:
                group.addChild (onOff (f.id, f.name));
                break;
            case ParameterKind::choice:
            {
                juce::StringArray names;
                // The choices column can have empty places at the end, which are null. Skipping
                // them keeps the number of names, and with it the parameter's range, right: "Mode"
                // gets two and "Render Oversampling" five.
                for (auto* choiceName : f.choices)
                    if (choiceName != nullptr)
                        names.add (choiceName);
                group.addChild (choice (f.id, f.name, names, f.automatable));
                break;
            }
            case ParameterKind::linear:
                group.addChild (plainFloat (f.id, f.name, f.min, f.max, f.defaultValue, f.interval));
                break;
            case ParameterKind::highPass:
                // The built-in linear range cannot express the off zone or the bent curve, so the
                // filters bring their own range and texts. Both go through FilterMapping, so that
                // knob, typed text and snapping agree on what is off.
                group.addChild (std::make_unique<juce::AudioParameterFloat> (
                    pid (f.id), f.name, hpfRange (f.min, f.max), f.defaultValue,
                    filterTexts (FilterMapping::hpfToText, FilterMapping::hpfFromText)));
                break;
            case ParameterKind::lowPass:
                group.addChild (std::make_unique<juce::AudioParameterFloat> (
                    pid (f.id), f.name, lpfRange (f.min, f.max), f.defaultValue,
                    filterTexts (FilterMapping::lpfToText, FilterMapping::lpfFromText)));
                break;
        }
    }

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The groups are handed over only now that they are filled, and the array holds null pointers
    // afterwards.
    layout.add (std::move (groups[0]), std::move (groups[1]), std::move (groups[2]));
    return layout;
}
} // namespace truko
