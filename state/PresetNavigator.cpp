/*
 * Finds a slot's shown key in a list of preset keys, read from disk on first use, and steps from
 * there, wrapping at both ends.
 */
#include "state/PresetNavigator.h"

namespace truko
{
const juce::StringArray& PresetNavigator::keys()
{
    if (! loaded)
        refresh();
    return list;
}

void PresetNavigator::refresh()
{
    list.clear();
    if (library.getPresetRoot().isDirectory())
        list = listPresetKeys (library.getPresetRoot());
    loaded = true;
}

juce::String PresetNavigator::shownKey (int slot) const
{
    const auto key = slots.getSlotPresetPath (SlotStore::clampSlot (slot)).trim();
    return library.resolvePresetKey (key.equalsIgnoreCase ("Default") ? juce::String() : key);
}

juce::String PresetNavigator::stepFrom (int slot, int direction)
{
    const auto& all = keys();
    const auto n = all.size();
    if (n == 0)
        return {};
    // From outside the list, steps count from its first preset.
    const auto at = juce::jmax (0, all.indexOf (shownKey (slot)));
    // The second modulo lifts a negative remainder: from 0 with direction −1 and 5 presets, −1
    // becomes 4, the last one.
    return all[(((at + direction) % n) + n) % n];
}
} // namespace truko
