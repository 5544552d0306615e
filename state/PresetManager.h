#pragma once

#include <functional>

#include <juce_audio_processors/juce_audio_processors.h>

#include "state/StateChangeGate.h"

namespace truko
{
enum class PresetError
{
    none = 0,
    invalidName = 1,
    presetFolderError = 2,
    noWriteAccess = 3,
    temporaryFileError = 4,
    writeError = 5,
    commitError = 6,
    saveFailed = 7
};

struct PresetResult
{
    PresetError code = PresetError::none;
    juce::String message;

    bool ok() const noexcept { return code == PresetError::none; }
};

inline constexpr const char* defaultPresetKey = "Factory/Default";

bool isFactoryKey (const juce::String& key);

// The cleaned name, or an empty string when the name cannot be used for a file.
juce::String sanitisePresetName (const juce::String& name);

// Every preset below the root, as keys ("Factory/Default", "User/My Kick"), in natural order.
juce::StringArray listPresetKeys (const juce::File& presetRoot);

// The ".kel" files compiled into the module: (file name, contents).
struct EmbeddedPreset
{
    juce::String fileName;
    const char* data;
    int size;
};
std::vector<EmbeddedPreset> embeddedFactoryPresets();

// The preset library on disk: kelVOX/<product>/Presets/{Factory,User} in the user's
// application-data folder. Loads presets into the live parameters and saves them safely
// (temporary file, then atomic replace). Message thread only.
class PresetManager
{
public:
    using BeforeLoad = std::function<void (int milliseconds)>;
    using Loaded = std::function<void (const juce::String& key)>;

    // A preset load is a state change: it passes through `gate` (see StateChangeGate), the
    // loaded callback included. Without a gate (tools that load presets into parameters of
    // their own) it runs as it is.
    PresetManager (juce::AudioProcessorValueTreeState& parameters, const juce::String& productName,
                   StateChangeGate* gate, BeforeLoad onBeforePresetLoad, Loaded onPresetLoaded);

    // Key ↔ file. A key that would lead outside the preset folder gives File().
    juce::File keyToFile (const juce::String& key) const;
    juce::String fileToKey (const juce::File& file) const;

    // Whether a key names a preset file inside the preset folder.
    bool presetExists (const juce::String& key) const;
    // The preset a slot shows and loads for the key it holds: the key itself while its file
    // exists, otherwise the default preset ("Factory/Default", then a "Default" at the root,
    // then the first factory preset, then the first preset at all). "Default" stands alone
    // when the folder holds no preset. An empty key asks for the default preset.
    juce::String resolvePresetKey (const juce::String& key) const;

    void loadPresetFile (const juce::File& file);
    PresetResult savePresetFile (const juce::File& target);
    PresetResult saveUserPreset (const juce::String& name);
    juce::File userPresetFile (const juce::String& name) const { return userFolder.getChildFile (name + ".kel"); }
    PresetResult preparePresetTarget (const juce::File& target) const;
    void installFactoryPresets();
    bool deletePresetFile (const juce::String& key);

    const juce::File& getPresetRoot() const noexcept { return presetRoot; }
    const juce::File& getFactoryFolder() const noexcept { return factoryFolder; }
    const juce::File& getUserFolder() const noexcept { return userFolder; }

    // The folder tree for a product, as the constructor computes it.
    static juce::File presetRootFor (const juce::String& productName);

    // keyToFile for any preset root (the render tool resolves keys without a processor).
    static juce::File resolveKey (const juce::File& presetRoot, const juce::String& key);

    // Tests only: lets the once-per-process factory install run again.
    static void resetFactoryInstallForTests();

private:
    bool isInside (const juce::File& file, const juce::File& folder) const;

    juce::AudioProcessorValueTreeState& parameters;
    StateChangeGate* gate;
    BeforeLoad onBeforePresetLoad;
    Loaded onPresetLoaded;
    juce::File presetRoot, factoryFolder, userFolder;
};
} // namespace truko
