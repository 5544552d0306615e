#pragma once

#include <juce_core/juce_core.h>

namespace render
{
struct ParameterSetting
{
    juce::String parameter;   // id or display name
    juce::String text;        // value as a user types it
};

struct RenderOptions
{
    juce::File input, output, plugin;
    juce::Array<ParameterSetting> settings;
    int blockSize = 512;
    int bitDepth = 0;         // 0: as the input, where the output format allows
    bool listParameters = false;
    bool listPresets = false;
    juce::String presetName;   // --preset
    juce::File presetFile;     // --preset-file
    bool showHelp = false;
    bool showVersion = false;
    bool force = false;        // replace a write-protected output
};

// Parses the command line; returns an error message, or nothing on success.
std::optional<juce::String> parseRenderOptions (const juce::StringArray& args, RenderOptions& options);

juce::String usageText();
} // namespace render
