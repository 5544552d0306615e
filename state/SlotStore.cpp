/*
 * Keeps two A/B slots, each with a snapshot, a preset key and a baseline for change tracking,
 * while the active slot's current values live in the parameter tree. Switching captures those
 * values into the outgoing slot and then replaces the tree from the incoming one; storing to the
 * active slot, copying, resetting and restoring use the same replacement. Operations that change a
 * slot hold a Change on the gate, often nested, and the tree swap adds a Replacement. Snapshots
 * and keys have a spin lock each, and notifications go out after these are released.
 */
#include "state/SlotStore.h"

#include "state/Parameters.h"
#include "state/ParameterSnapshots.h"
#include "state/PresetManager.h"

namespace truko
{
namespace
{
    // A key that is empty or only spaces becomes the default key, so a slot is not left without
    // one.
    juce::String keyOrDefault (const juce::String& key)
    {
        const auto trimmed = key.trim();
        return trimmed.isEmpty() ? juce::String (defaultPresetKey) : trimmed;
    }

    constexpr auto slotChanged = StateChange::slot;
    constexpr auto dirtyChanged = StateChange::dirty;
}

SlotStore::SlotStore (juce::AudioProcessorValueTreeState& apvts, std::atomic<int>& version, StateNotifications& n)
    : parameters (apvts), stateVersion (version), notifications (n)
{
    slotPresetPath.fill (defaultPresetKey);
}

//==============================================================================
void SlotStore::captureStateSnapshot (juce::MemoryBlock& out) const
{
    truko::captureStateSnapshot (parameters, out);
}

bool SlotStore::isValidStateSnapshot (const juce::MemoryBlock& snapshot) const
{
    return truko::isValidStateSnapshot (snapshot, parameters.state.getType());
}

// Replaces the live parameters from a snapshot. An unreadable one returns false before anything is
// touched. Tracking, the version and notifications are left to the callers.
bool SlotStore::applySnapshotTree (const juce::MemoryBlock& snapshot)
{
    auto tree = readSnapshot (snapshot, parameters.state.getType());
    if (! tree.isValid())
        return false;

    const auto current = parameters.copyState();
    migrateFilterSentinels (tree);
    stripSnapshotExclusions (tree);
    prepareForReplace (tree, current, parameters);
    // Opened once the tree is fully prepared, so the Replacement spans the swap and not the work
    // before it.
    const StateChangeGate::Replacement replacing (changeGate);
    parameters.replaceState (tree);
    return true;
}

// Makes a snapshot live without changing which slot is active; restore sets that itself
// afterwards.
bool SlotStore::applyStateSnapshot (const juce::MemoryBlock& snapshot)
{
    const StateChangeGate::Change change (changeGate);
    if (! applySnapshotTree (snapshot))
        return false;

    tracker.endSuppression();
    ++stateVersion;
    notify (slotChanged);
    return true;
}

//==============================================================================
void SlotStore::switchToSlot (int slot)
{
    const StateChangeGate::Change change (changeGate);
    const auto target = clampSlot (slot);
    const auto from = activeSlot();
    if (target == from)
        return;

    juce::MemoryBlock incoming;
    {
        const juce::SpinLock::ScopedLockType lock (slotStateLock);
        // The outgoing slot's stored snapshot may be older than its knobs, so it is refreshed
        // before the tree is replaced; otherwise those edits would be lost.
        captureStateSnapshot (slotState[(size_t) from]);
        // A slot never used before starts as a copy of the other one.
        if (slotState[(size_t) target].isEmpty())
            captureStateSnapshot (slotState[(size_t) target]);
        // Working on a copy lets the spin lock go before the slower tree replacement.
        incoming = slotState[(size_t) target];
    }

    tracker.suppressFor (80);
    // On failure the active slot, the version and the listeners are left alone.
    if (! applySnapshotTree (incoming))
        return;
    tracker.endSuppression();

    // The baseline comes first because the mask is worked out against it. Both use the live
    // values, which belong to the target by now.
    tracker.ensureBaseline (target);
    tracker.recomputeDirtyMask (target);

    isStateA = target == 0;
    ++stateVersion;
    notify (slotChanged | dirtyChanged);
    notifications.requestTimerRefresh();
}

// An inactive slot is answered from its stored snapshot, the active one from the live parameters.
// The block is put into out even when the result is false, so callers must check the result.
bool SlotStore::getSlotState (int slot, juce::MemoryBlock& out)
{
    const StateChangeGate::Change change (changeGate);
    const auto s = clampSlot (slot);
    if (s != activeSlot())
    {
        {
            const juce::SpinLock::ScopedLockType lock (slotStateLock);
            out = slotState[(size_t) s];
        }
        return isValidStateSnapshot (out);
    }

    // The live values are written into the tree first: a copy taken right after a knob
    // move must hold the knob's new value.
    captureStateSnapshot (out);
    return isValidStateSnapshot (out);
}

bool SlotStore::storeSlotState (int slot, const juce::MemoryBlock& snapshot)
{
    const StateChangeGate::Change change (changeGate);
    const auto s = clampSlot (slot);
    if (! isValidStateSnapshot (snapshot))
        return false;

    // The snapshot is read and written again so that the stored copy lacks the excluded
    // properties. If that gives nothing, the slot keeps its old contents.
    auto tree = readSnapshot (snapshot, parameters.state.getType());
    stripSnapshotExclusions (tree);
    juce::MemoryBlock cleaned;
    writeSnapshot (tree, cleaned);
    if (cleaned.isEmpty())
        return false;

    {
        const juce::SpinLock::ScopedLockType lock (slotStateLock);
        slotState[(size_t) s] = cleaned;
    }

    // An inactive slot only needs its stored copy changed; for the active one the live parameters
    // must follow, which also raises the version.
    if (s != activeSlot())
    {
        notify (dirtyChanged);
        return true;
    }
    return applyStateSnapshot (cleaned);
}

// Call this after storeSlotState, as copySlot and resetSlotToDefault do: for the active slot the
// mask is worked out from the live values, which must already be the new ones.
void SlotStore::setSlotMeta (int slot, const juce::String& key, bool dirty, bool valid, const std::vector<float>& values)
{
    const StateChangeGate::Change change (changeGate);
    const auto s = clampSlot (slot);
    setSlotPresetPath (s, key);
    tracker.setFromElsewhere (s, dirty, valid, values);
    if (s == activeSlot())
    {
        // The live values are the slot's now: its exact bits against its baseline, or, with
        // none, a baseline of these values.
        tracker.ensureBaseline (s);
        tracker.recomputeDirtyMask (s);
    }
    notify (dirtyChanged);
}

bool SlotStore::copySlot (int from, int to)
{
    const StateChangeGate::Change change (changeGate);
    const auto f = clampSlot (from), t = clampSlot (to);
    // Compared after clamping, so two different out-of-range numbers may name the same slot;
    // copying a slot onto itself succeeds with nothing to do.
    if (f == t)
        return true;

    juce::MemoryBlock snapshot;
    if (! getSlotState (f, snapshot))
        return false;

    const auto values = getSlotBaseline (f);
    const auto key = getSlotPresetPath (f);
    const auto dirty = isSlotDirty (f);
    const auto valid = isBaselineValid (f);

    // If storing fails, the target's key and baseline are not replaced by the source's.
    if (! storeSlotState (t, snapshot))
        return false;
    setSlotMeta (t, key, dirty, valid, values);
    return true;
}

bool SlotStore::resetSlotToDefault (int slot)
{
    const StateChangeGate::Change change (changeGate);
    // Works on a copy of the state, so resetting the inactive slot leaves the sound alone; the
    // live values change only when storeSlotState applies the result to the active slot.
    auto tree = parameters.copyState();
    tree.setProperty (filterOffSentinelsProperty, 1, nullptr);
    resetTreeToDefaults (tree, parameters);
    stripSnapshotExclusions (tree);
    omitLaterParametersAtDefault (tree, parameters);
    juce::MemoryBlock snapshot;
    writeSnapshot (tree, snapshot);
    if (snapshot.isEmpty())
        return false;

    // Baseline values go by position in trackedParameterIds, so a parameter that is not found
    // still adds a 0 to keep the later ones in place.
    std::vector<float> defaults;
    for (auto* id : trackedParameterIds())
    {
        auto* p = parameters.getParameter (id);
        defaults.push_back (p != nullptr ? clampNormalised (p->getDefaultValue()) : 0.0f);
    }

    if (! storeSlotState (slot, snapshot))
        return false;
    setSlotMeta (slot, defaultPresetKey, false, true, defaults);
    return true;
}

//==============================================================================
void SlotStore::getSlotPresetPaths (juce::String& a, juce::String& b) const
{
    // One lock for both keys gives a matching pair, which two calls to getSlotPresetPath could not
    // promise.
    const juce::SpinLock::ScopedLockType lock (slotMetaLock);
    a = slotPresetPath[0];
    b = slotPresetPath[1];
}

juce::String SlotStore::getSlotPresetPath (int slot) const
{
    const juce::SpinLock::ScopedLockType lock (slotMetaLock);
    return slotPresetPath[(size_t) clampSlot (slot)];
}

void SlotStore::setSlotPresetPath (int slot, const juce::String& key)
{
    const StateChangeGate::Change change (changeGate);
    const auto cleaned = keyOrDefault (key);
    const juce::SpinLock::ScopedLockType lock (slotMetaLock);
    slotPresetPath[(size_t) clampSlot (slot)] = cleaned;
}

// Updates the key and the tracker only; the slot's stored snapshot is not written here.
void SlotStore::markSlotLoaded (int slot, const juce::String& key)
{
    const StateChangeGate::Change change (changeGate);
    const auto s = clampSlot (slot);
    setSlotPresetPath (s, key);
    tracker.markLoaded (s);
}

//==============================================================================
void SlotStore::seedInactiveSlot()
{
    const StateChangeGate::Change change (changeGate);
    if (slotsSeeded)
        return;

    const auto inactive = (size_t) (1 - activeSlot());
    const juce::SpinLock::ScopedLockType lock (slotStateLock);
    // Only an empty slot is filled, so a snapshot already stored or restored is kept. After the
    // first call the flag makes later ones do nothing.
    if (slotState[inactive].isEmpty())
        captureStateSnapshot (slotState[inactive]);
    slotsSeeded = true;
}

SlotStore::Records SlotStore::save()
{
    const StateChangeGate::Change change (changeGate);
    Records records;
    records.activeSlot = activeSlot();
    // Keys, masks and baselines are gathered before slotStateLock is taken, so that lock covers
    // only the snapshots.
    for (int s = 0; s < 2; ++s)
    {
        auto& r = records.slots[(size_t) s];
        r.presetKey = getSlotPresetPath (s);
        r.dirtyMask = getDirtyMask (s);
        r.baselineValid = isBaselineValid (s);
        const auto values = getSlotBaseline (s);
        std::copy (values.begin(), values.end(), r.baseline.begin());
    }

    // The saved active slot is always what the user hears.
    const juce::SpinLock::ScopedLockType lock (slotStateLock);
    captureStateSnapshot (slotState[(size_t) records.activeSlot]);
    for (size_t s = 0; s < 2; ++s)
        records.slots[s].snapshot = slotState[s];
    return records;
}

std::optional<int> SlotStore::restore (const Records& records, int wantedSlot)
{
    const StateChangeGate::Change change (changeGate);
    for (int s = 0; s < 2; ++s)
    {
        const auto& r = records.slots[(size_t) s];
        setSlotPresetPath (s, r.presetKey);
        tracker.restore (s, r.dirtyMask, r.baselineValid ? std::optional<Baseline> (r.baseline) : std::nullopt);
        const juce::SpinLock::ScopedLockType lock (slotStateLock);
        // Both slots are stored before either is applied. An empty snapshot is kept as it is, and
        // a later switch to that slot fills it from the live values.
        slotState[(size_t) s] = r.snapshot;
    }

    // The wanted slot, or the other one when the wanted one cannot be applied.
    const auto wanted = clampSlot (wantedSlot);
    // With slot 1 wanted, this tries 1 and then 0. The slot returned is the one that became
    // active, which may differ from the one asked for.
    for (auto slot : { wanted, 1 - wanted })
    {
        if (applyStateSnapshot (records.slots[(size_t) slot].snapshot))
        {
            // Set only after the snapshot went live, so a slot that fails does not become active.
            // A slot saved without a valid baseline then gets one from these live values.
            isStateA = slot == 0;
            tracker.ensureBaseline (slot);
            tracker.recomputeDirtyMask (slot);
            return slot;
        }
    }

    // Nothing could be applied: the live values stay, and so does the active slot, which
    // keeps tracking changes against a baseline of those values.
    tracker.ensureBaseline (activeSlot());
    tracker.recomputeDirtyMask (activeSlot());
    return std::nullopt;
}
} // namespace truko
