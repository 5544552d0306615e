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

    void write (SlotStore& slots, bool shortcutsEnabled, bool bypassed, juce::MemoryBlock& dest);

    // Restores what it can; returns false when the block is ignored as a whole.
    bool read (SlotStore& slots, const void* data, int sizeInBytes, std::atomic<bool>& shortcutsEnabled,
               juce::RangedAudioParameter* bypassParameter, StateNotifications& notifications);

    juce::String baselineText (const std::vector<float>& values);
}
} // namespace truko
