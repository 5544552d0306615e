#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace render
{
// Turns what a user types for a parameter into its normalised value, through the
// parameter's own text conversion. Text the parameter cannot read gives nothing.
std::optional<float> normalisedValueForText (const juce::AudioProcessorParameter& parameter,
                                             const juce::String& text);

// "7.5", "-6 dB", "50%", "1e3": a number, optionally followed by a unit.
bool isNumberWithOptionalUnit (const juce::String& text);
} // namespace render
