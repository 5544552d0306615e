#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace render
{
// Turns what a user types for a parameter into its normalised value, through the
// parameter's own text conversion. Text the parameter cannot read gives nothing, and so does a
// number with a unit that is not one of `units` (the parameter's own; none for a plain number).
std::optional<float> normalisedValueForText (const juce::AudioProcessorParameter& parameter,
                                             const juce::String& text, const juce::StringArray& units = {});

// Whether a parameter is a choice of a few named values rather than a range of numbers.
bool isChoiceParameter (const juce::AudioProcessorParameter& parameter);

// "7.5", "-6 dB", "50%", "1e3": a number, optionally followed by a unit.
bool isNumberWithOptionalUnit (const juce::String& text);

// The units a TRUKO parameter's numbers are typed in ("dB", "Hz", "ms", "%"), by its id.
juce::StringArray unitsOf (const juce::String& parameterId);

// For a number typed for a continuous parameter: the parameter's range as its own texts show
// it ("0.00 .. 10.00") when the number lies outside it; nothing when it lies inside (an end
// the parameter shows as a word, such as "OFF", bounds nothing).
std::optional<juce::String> rangeIfOutside (const juce::AudioProcessorParameter& parameter, const juce::String& text);

// A continuous parameter's range as its own texts show it: "0.00 .. 10.00", "OFF, 10 .. 20000".
juce::String rangeText (const juce::AudioProcessorParameter& parameter);

// A choice parameter's choices as a sentence ends them: "TRUKO or TRUKONE", "Off, Safe or Aggro".
juce::String choicesText (const juce::AudioProcessorParameter& parameter);
} // namespace render
