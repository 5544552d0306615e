#pragma once

#include "state/PresetManager.h"
#include "state/SlotStore.h"

namespace truko
{
// Browsing the presets, with no UI: the presets in the order a user steps through them, the
// preset each A/B slot shows, and the preset a step before or after it. The slots keep their
// keys (SlotStore); the navigator only reads them, so every front end (the editor's bar, its
// browser, its shortcuts) shows and steps the same way. Message thread only.
class PresetNavigator
{
public:
    PresetNavigator (const PresetManager& presetLibrary, const SlotStore& slotStore) : library (presetLibrary), slots (slotStore) {}

    // Every preset in the folder, in natural order, read once and again on refresh().
    const juce::StringArray& keys();
    void refresh();

    // The preset a slot shows: its key while the file exists, otherwise the default preset
    // (the slot keeps its key: the file may come back). "Default" alone is how older versions
    // named the default preset.
    juce::String shownKey (int slot) const;

    // The preset `direction` steps (+1 on, −1 back) from the one the slot shows, round the
    // ends; from outside the list, counted from the first. Empty when the folder holds no
    // preset.
    juce::String stepFrom (int slot, int direction);

private:
    const PresetManager& library;
    const SlotStore& slots;
    juce::StringArray list;
    bool loaded = false;
};
} // namespace truko
