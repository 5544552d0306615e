#include "ParameterText.h"

namespace render
{
bool isNumberWithOptionalUnit (const juce::String& text)
{
    auto t = text.trim();
    auto p = t.getCharPointer();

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
        return false;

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

    juce::String unit (p);
    return unit.trim().containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ%");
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

std::optional<float> normalisedValueForText (const juce::AudioProcessorParameter& parameter,
                                             const juce::String& text)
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
    const bool isChoice = parameter.isDiscrete() || (steps > 1 && steps <= 16);

    if (isChoice)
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

    if (isNumberWithOptionalUnit (trimmed))
        return value;

    return std::nullopt;
}
} // namespace render
