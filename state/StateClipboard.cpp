/*
 * Copies a slot's snapshot and metadata into one process-wide buffer and pastes them back through
 * the store. A copy is gathered under the store's gate and published after the gate is released; a
 * paste works on its own fetched copy, so neither path holds the gate and the clipboard's lock
 * together.
 */
#include "state/StateClipboard.h"

#include "state/SlotStore.h"

namespace truko
{
StateClipboard& StateClipboard::instance()
{
    static StateClipboard clipboard;
    return clipboard;
}

void StateClipboard::store (Content c)
{
    const juce::ScopedLock held (lock);
    content = std::move (c);
}

StateClipboard::Content StateClipboard::fetch() const
{
    const juce::ScopedLock held (lock);
    return content;
}

bool copySlotToClipboard (SlotStore& store, int slot)
{
    StateClipboard::Content c;
    {
        // The slot's state and its metadata, taken as one.
        const StateChangeGate::Change change (store.gate());
        // Returning here leaves the previous clipboard content in place, since only the local has
        // been touched.
        if (! store.getSlotState (slot, c.snapshot))
            return false;
        c.presetKey = store.getSlotPresetPath (slot);
        c.dirty = store.isSlotDirty (slot);
        c.baselineValid = store.isBaselineValid (slot);
        c.baseline = store.getSlotBaseline (slot);
    }
    StateClipboard::instance().store (std::move (c));
    return true;
}

bool pasteClipboardIntoSlot (SlotStore& store, int slot)
{
    const auto c = StateClipboard::instance().fetch();
    if (! store.isValidStateSnapshot (c.snapshot))
        return false;
    const StateChangeGate::Change change (store.gate());
    if (! store.storeSlotState (slot, c.snapshot))
        return false;
    // Metadata follows only a successful store, so a refused snapshot never gets this key or
    // baseline.
    store.setSlotMeta (slot, c.presetKey, c.dirty, c.baselineValid, c.baseline);
    return true;
}
} // namespace truko
