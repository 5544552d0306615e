#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace render
{
// A VST3 module loaded through JUCE's VST3 hosting, as a DAW loads it, with lookups of its
// parameters by our parameter ids or by display name.
class HostedPlugin
{
public:
    // Loads the first plug-in in the bundle; returns an error message on failure.
    static std::unique_ptr<HostedPlugin> load (const juce::File& bundle, double sampleRate, int blockSize,
                                               juce::String& error);

    juce::AudioPluginInstance& instance() { return *plugin; }

    juce::AudioProcessorParameter* findParameter (const juce::String& idOrName) const;

    // The id a parameter of ours has, or the host's numeric id for an unknown one.
    juce::String idOf (const juce::AudioProcessorParameter& parameter) const;
    juce::String groupOf (const juce::AudioProcessorParameter& parameter) const;

    // One line per TRUKO parameter: id, name, group, range (every value of a choice), default,
    // current text and the units a number may be typed in.
    juce::String describeParameters() const;

private:
    explicit HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> p) : plugin (std::move (p)) {}

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

// The VST3 bundle this build made (none when built without it).
juce::File defaultPluginBundle();

// The file JUCE's VST3 hosting loads for a module: the bundle itself, or [Windows] the DLL
// inside it (JUCE 7 does not look inside a bundle folder there).
juce::File vst3ModuleFile (const juce::File& bundle);

// The numeric VST3 id JUCE's VST3 wrapper gives a parameter with this string id.
juce::String vst3ParameterIdFor (const juce::String& parameterId);
} // namespace render
