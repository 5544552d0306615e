#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "state/SlotStore.h"

namespace truko
{
// The plug-in state a host saves with a project: "TRUKOStateV1" in JUCE's binary XML
// container, holding both A/B slots, their keys, baselines and masks, the active slot, the
// global bypass and the keyboard-shortcut switch.
namespace SavedState
{
    inline constexpr const char* rootTag = "TRUKOStateV1";
    inline constexpr const char* pluginVersion = TRUKO_VERSION_STRING;
    inline constexpr int maxBlockBytes = 0x400000;
    inline constexpr int maxSlotTextChars = 0x200000;
    inline constexpr const char* oversamplingAttribute = "oversampling";
    inline constexpr const char* renderOversamplingAttribute = "renderOversampling";
    inline constexpr const char* editorSizeAttribute = "editorSize";

    // The settings that belong to the project as a whole, outside the slots: the global bypass,
    // the oversampling choices (their indices; written only when not "Off" and "Same", so a
    // project that never used them saves what it always saved) and the editor size chosen in
    // it (percent; 0, and not written, when none was chosen there).
    struct ProjectSettings
    {
        bool bypassed = false;
        int oversampling = 0, renderOversampling = 0;
        int editorSize = 0;
    };

    // The parameters a restore sets those from (any may be null), and where the editor size
    // goes (0 when the project has none).
    struct ProjectParameters
    {
        juce::RangedAudioParameter* bypass = nullptr;
        juce::RangedAudioParameter* oversampling = nullptr;
        juce::RangedAudioParameter* renderOversampling = nullptr;
        std::atomic<int>* editorSize = nullptr;
    };

    void write (SlotStore& slots, bool shortcutsEnabled, const ProjectSettings& project, juce::MemoryBlock& dest);

    // Restores what it can; returns false when the block is ignored as a whole.
    bool read (SlotStore& slots, const void* data, int sizeInBytes, std::atomic<bool>& shortcutsEnabled,
               const ProjectParameters& project, StateNotifications& notifications);

    juce::String baselineText (const std::vector<float>& values);
}
} // namespace truko
