#pragma once

#include <vector>

#include <juce_core/juce_core.h>

namespace truko
{
class SlotStore;

// The state clipboard of the A/B menu, shared by every plug-in instance in the process: a
// state copied in one instance can be pasted into another.
class StateClipboard
{
public:
    struct Content
    {
        juce::MemoryBlock snapshot;
        juce::String presetKey;
        bool dirty = false;
        bool baselineValid = false;
        std::vector<float> baseline;
    };

    static StateClipboard& instance();

    void store (Content content);
    Content fetch() const;

private:
    mutable juce::CriticalSection lock;
    Content content;
};

// Copy and paste of a slot through the clipboard.
bool copySlotToClipboard (SlotStore& store, int slot);
bool pasteClipboardIntoSlot (SlotStore& store, int slot);
} // namespace truko
