#pragma once

#include <array>
#include <optional>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "state/ChangeTracking.h"
#include "state/StateChangeGate.h"
#include "state/StateNotifications.h"

namespace truko
{
// The two A/B slots: the stored snapshot and preset key of each, which one is active, and
// the operations on them (switch, copy, reset, store, preset load, saving and restoring the
// whole store). Each slot's baseline and dirty mask are the change tracker's.
//
// Every operation that changes the slots or the live parameters is a state change: it holds
// the store's gate for its whole length (see StateChangeGate for the rule), whatever thread it
// runs on. Reading a slot's key, mask or baseline needs no gate.
class SlotStore
{
public:
    SlotStore (juce::AudioProcessorValueTreeState& parameters, std::atomic<int>& stateVersion,
               StateNotifications& notifications);

    static int clampSlot (int slot) noexcept { return slot < 1 ? 0 : 1; }
    int activeSlot() const noexcept { return isStateA.load() ? 0 : 1; }
    bool isSlotAActive() const noexcept { return isStateA.load(); }

    StateChangeGate& gate() noexcept { return changeGate; }
    ChangeTracker& tracking() noexcept { return tracker; }

    // Snapshots of the live parameters.
    void captureStateSnapshot (juce::MemoryBlock& out) const;
    bool isValidStateSnapshot (const juce::MemoryBlock& snapshot) const;
    bool applyStateSnapshot (const juce::MemoryBlock& snapshot);

    // A/B operations.
    void switchToSlot (int slot);
    bool copySlot (int from, int to);
    bool resetSlotToDefault (int slot);
    bool getSlotState (int slot, juce::MemoryBlock& out);
    bool storeSlotState (int slot, const juce::MemoryBlock& snapshot);
    void setSlotMeta (int slot, const juce::String& key, bool dirty, bool valid, const std::vector<float>& values);
    void getSlotPresetPaths (juce::String& a, juce::String& b) const;
    void setSlotPresetPath (int slot, const juce::String& key);
    juce::String getSlotPresetPath (int slot) const;
    // A preset was loaded into the live parameters of the slot (the processor does this for
    // the active slot only).
    void markSlotLoaded (int slot, const juce::String& key);

    // The slots' metadata, as the change tracker keeps it.
    bool isSlotDirty (int slot) const noexcept { return tracker.isSlotDirty (slot); }
    juce::uint32 getDirtyMask (int slot) const noexcept { return tracker.getDirtyMask (slot); }
    bool isBaselineValid (int slot) const noexcept { return tracker.isBaselineValid (slot); }
    std::vector<float> getSlotBaseline (int slot) const { return tracker.getBaseline (slot); }

    // First prepareToPlay: the inactive slot starts as a copy of the live state.
    void seedInactiveSlot();

    // The whole store as the plug-in's saved state holds it.
    struct SlotRecord
    {
        juce::String presetKey;
        juce::uint32 dirtyMask = 0;
        Baseline baseline {};
        bool baselineValid = false;   // restoring an invalid baseline keeps the slot's numbers
        juce::MemoryBlock snapshot;
    };
    struct Records
    {
        std::array<SlotRecord, 2> slots;
        int activeSlot = 0;
    };

    // What is saved: the active slot's snapshot is refreshed from the live values first.
    Records save();

    // Replaces the store with saved records: keys, masks, baselines (an invalid one leaves the
    // slot's numbers as they were) and snapshots; then the wanted slot's snapshot is applied,
    // or the other's when it cannot be. Returns the slot applied, or nothing when neither
    // could be (the live values and the active slot then stay as they were).
    std::optional<int> restore (const Records& records, int wantedSlot);

    juce::AudioProcessorValueTreeState& getParameters() noexcept { return parameters; }

private:
    bool applySnapshotTree (const juce::MemoryBlock& snapshot);
    void notify (StateChange change) { notifications.notifyStateChanged ((int) change); }
    void notify (int changes) { notifications.notifyStateChanged (changes); }

    juce::AudioProcessorValueTreeState& parameters;
    std::atomic<int>& stateVersion;
    StateNotifications& notifications;
    StateChangeGate changeGate;

    std::atomic<bool> isStateA { true };
    std::array<juce::MemoryBlock, 2> slotState;
    juce::SpinLock slotStateLock;
    std::array<juce::String, 2> slotPresetPath;
    juce::SpinLock slotMetaLock;
    bool slotsSeeded = false;

    ChangeTracker tracker { parameters, changeGate, isStateA, notifications };
};
} // namespace truko
