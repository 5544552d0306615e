#pragma once

#include <juce_core/juce_core.h>

namespace truko
{
// What the user chooses once for every project and instance (today the editor's size): a
// small XML file beside the presets, kelVOX/<product>/Settings.xml. Read on demand, so a
// choice made in one instance reaches the next one opened; written as the presets are (a
// temporary file, then one atomic replace), so a failed write never leaves half a file.
// Message thread only.
class UserSettings
{
public:
    explicit UserSettings (juce::File settingsFile) : file (std::move (settingsFile)) {}

    // The file beside a preset folder (PresetManager::getPresetRoot()).
    static juce::File besidePresets (const juce::File& presetRoot) { return presetRoot.getSiblingFile ("Settings.xml"); }

    // The editor size in percent: one of EditorSize::choices, the standard size when the file
    // is missing, damaged or holds something else.
    int editorSize() const;
    // Remembers the size; false (and the file as it was) when it cannot be written.
    bool setEditorSize (int percent);

    const juce::File& getFile() const noexcept { return file; }

private:
    juce::File file;
};
} // namespace truko
