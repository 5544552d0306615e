#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "HostedPlugin.h"

namespace render
{
// Where a preset comes from: the user's preset folder, the factory presets compiled into the
// product, or any ".kel" file.
struct PresetValues
{
    juce::String description;                       // for messages
    std::vector<std::pair<juce::String, double>> values;   // parameter id, plain value
};

// Reads a ".kel" document; returns an error message naming the file, or nothing.
std::optional<juce::String> readPresetFile (const juce::File& file, PresetValues& out);

// Finds a preset by key ("Factory/Default", "User/My Kick") or by name ("Default").
std::optional<juce::String> findPreset (const juce::String& keyOrName, PresetValues& out);

// Every preset the tool can find, one key per line.
juce::StringArray availablePresetKeys();

// Applies the values through the plug-in's parameters, as a host would.
void applyPreset (HostedPlugin& plugin, const PresetValues& preset);
} // namespace render
