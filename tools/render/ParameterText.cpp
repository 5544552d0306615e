#include "ParameterText.h"

#include "state/Parameters.h"

#include <cmath>

namespace render
{
namespace
{
// How many characters the number at the front of a trimmed text takes (0: none is there).
int numberLength (const juce::String& t)
{
    auto p = t.getCharPointer();
    const auto start = p.getAddress();
    if (*p == '+' || *p == '-')
        ++p;

    int digits = 0;
    while (p.isDigit()) { ++p; ++digits; }
    if (*p == '.')
    {
        ++p;
        while (p.isDigit()) { ++p; ++digits; }
    }
    if (digits == 0)
        return 0;

    if (*p == 'e' || *p == 'E')
    {
        auto exponent = p + 1;
        if (*exponent == '+' || *exponent == '-')
            ++exponent;
        if (exponent.isDigit())
        {
            p = exponent;
            while (p.isDigit())
                ++p;
        }
    }
    return (int) (p.getAddress() - start);   // all ASCII: bytes are characters
}

// The number at the front of a text, and the unit after it.
std::pair<double, juce::String> splitNumber (const juce::String& text)
{
    const auto t = text.trim();
    const auto n = numberLength (t);
    return { t.substring (0, n).getDoubleValue(), t.substring (n).trim() };
}

// Half a unit in the last decimal place a shown number has.
double halfLastPlace (const juce::String& shown)
{
    const auto number = shown.trim().substring (0, numberLength (shown.trim()));
    const auto point = number.indexOfChar ('.');
    const auto decimals = point < 0 ? 0 : number.length() - point - 1;
    return 0.5 * std::pow (10.0, -decimals);
}
} // namespace

bool isNumberWithOptionalUnit (const juce::String& text)
{
    const auto t = text.trim();
    const auto n = numberLength (t);
    return n > 0 && t.substring (n).trim().containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ%");
}

namespace
{
bool isOnOffWord (const juce::String& t)
{
    for (auto* word : { "on", "off", "true", "false", "yes", "no", "1", "0" })
        if (t.equalsIgnoreCase (word))
            return true;
    return false;
}
} // namespace

bool isChoiceParameter (const juce::AudioProcessorParameter& parameter)
{
    const auto steps = parameter.getNumSteps();
    return parameter.isDiscrete() || (steps > 1 && steps <= 16);
}

juce::StringArray unitsOf (const juce::String& parameterId)
{
    const auto* facts = truko::findParameterFacts (parameterId);
    if (facts == nullptr || juce::String (facts->unit).isEmpty())
        return {};
    return { facts->unit };
}

namespace
{
// One end of a continuous parameter's range, as a number and as shown. An end shown as a word
// ("OFF") is bounded by the nearest number the parameter shows, found by stepping inwards finely.
struct RangeEnd
{
    juce::String shown;
    std::optional<double> number;
    juce::String numberShown;
};

RangeEnd rangeEnd (const juce::AudioProcessorParameter& parameter, bool atLow)
{
    const auto textAt = [&] (float inwards) { return parameter.getText (atLow ? inwards : 1.0f - inwards, 64).trim(); };
    RangeEnd end { textAt (0.0f), std::nullopt, {} };
    if (isNumberWithOptionalUnit (end.shown))
    {
        end.number = splitNumber (end.shown).first;
        end.numberShown = end.shown;
        return end;
    }
    // The first number inwards, then the edge between word and number narrowed down.
    float word = 0.0f, number = -1.0f;
    for (int k = 1; k <= 1000 && number < 0.0f; ++k)
        if (isNumberWithOptionalUnit (textAt ((float) k * 1.0e-3f)))
            number = (float) k * 1.0e-3f;
    if (number < 0.0f)
        return end;
    for (int i = 0; i < 40; ++i)
    {
        const auto middle = 0.5f * (word + number);
        (isNumberWithOptionalUnit (textAt (middle)) ? number : word) = middle;
    }
    end.numberShown = textAt (number);
    end.number = splitNumber (end.numberShown).first;
    return end;
}

juce::String describeRange (const RangeEnd& low, const RangeEnd& high)
{
    const auto describe = [] (const RangeEnd& end, bool isLow)
    {
        if (end.shown == end.numberShown)
            return end.shown;
        return isLow ? end.shown + ", " + end.numberShown : end.numberShown + ", " + end.shown;
    };
    return describe (low, true) + " .. " + describe (high, false);
}
} // namespace

std::optional<juce::String> rangeIfOutside (const juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    if (! isNumberWithOptionalUnit (text))
        return std::nullopt;   // a word the parameter shows ("OFF")

    const auto low = rangeEnd (parameter, true), high = rangeEnd (parameter, false);
    const auto typed = splitNumber (text).first;
    // The ends as shown are rounded: up to half their last place past them is still the end.
    const auto below = low.number && typed < *low.number - halfLastPlace (low.numberShown);
    const auto above = high.number && typed > *high.number + halfLastPlace (high.numberShown);
    if (! below && ! above)
        return std::nullopt;
    return describeRange (low, high);
}

juce::String rangeText (const juce::AudioProcessorParameter& parameter)
{
    return describeRange (rangeEnd (parameter, true), rangeEnd (parameter, false));
}

juce::String choicesText (const juce::AudioProcessorParameter& parameter)
{
    juce::StringArray choices;
    const auto steps = std::max (2, parameter.getNumSteps());
    for (int i = 0; i < steps; ++i)
        choices.add (parameter.getText ((float) i / (float) (steps - 1), 64).trim());
    const auto last = choices[choices.size() - 1];
    choices.remove (choices.size() - 1);
    return choices.joinIntoString (", ") + " or " + last;
}

std::optional<float> normalisedValueForText (const juce::AudioProcessorParameter& parameter,
                                             const juce::String& text, const juce::StringArray& units)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;

    const auto value = parameter.getValueForText (trimmed);
    if (! std::isfinite (value))
        return std::nullopt;

    // Text the parameter itself shows for that value ("OFF", "TRUKONE", "On") is always accepted.
    if (parameter.getText (value, 64).trim().equalsIgnoreCase (trimmed))
        return value;

    const auto steps = parameter.getNumSteps();
    if (isChoiceParameter (parameter))
    {
        if (steps == 2 && isOnOffWord (trimmed))
            return juce::StringArray { "on", "true", "yes", "1" }.contains (trimmed, true) ? 1.0f : 0.0f;

        for (int i = 0; i < steps; ++i)
        {
            const auto v = (float) i / (float) (steps - 1);
            if (parameter.getText (v, 64).trim().equalsIgnoreCase (trimmed))
                return v;
        }
        return std::nullopt;
    }

    if (! isNumberWithOptionalUnit (trimmed))
        return std::nullopt;
    const auto unit = splitNumber (trimmed).second;
    if (unit.isNotEmpty() && ! units.contains (unit, true))
        return std::nullopt;
    return value;
}
} // namespace render
