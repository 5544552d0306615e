#include "state/SlotStore.h"

#include "state/Parameters.h"
#include "state/ParameterSnapshots.h"
#include "state/PresetManager.h"
#include "state/ScopedFlag.h"

namespace truko
{
namespace
{
    juce::String keyOrDefault (const juce::String& key)
    {
        const auto trimmed = key.trim();
        return trimmed.isEmpty() ? juce::String (defaultPresetKey) : trimmed;
    }

    constexpr auto slotChanged = StateChange::slot;
    constexpr auto dirtyChanged = StateChange::dirty;
}

SlotStore::SlotStore (juce::AudioProcessorValueTreeState& apvts, std::atomic<bool>& applying,
                      std::atomic<int>& version, Host& h)
    : parameters (apvts), applyingState (applying), stateVersion (version), host (h)
{
    slotPresetPath.fill (defaultPresetKey);

    const auto& ids = trackedParameterIds();
    for (size_t i = 0; i < ids.size(); ++i)
    {
        trackedParameters[i] = parameters.getParameter (ids[i]);
        parameters.addParameterListener (ids[i], &listener);
    }
}

SlotStore::~SlotStore()
{
    for (auto* id : trackedParameterIds())
        parameters.removeParameterListener (id, &listener);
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

bool SlotStore::applySnapshotTree (const juce::MemoryBlock& snapshot)
{
    auto tree = readSnapshot (snapshot, parameters.state.getType());
    if (! tree.isValid())
        return false;

    const auto current = parameters.copyState();
    migrateFilterSentinels (tree);
    stripSnapshotExclusions (tree);
    prepareForReplace (tree, current, parameters);
    parameters.replaceState (tree);
    return true;
}

bool SlotStore::applyStateSnapshot (const juce::MemoryBlock& snapshot)
{
    const auto applied = [&]
    {
        const ScopedFlag applying (applyingState);
        return applySnapshotTree (snapshot);
    }();
    if (! applied)
        return false;

    trackingSuppressedUntil = 0;
    ++stateVersion;
    notify (slotChanged);
    return true;
}

//==============================================================================
void SlotStore::switchToSlot (int slot)
{
    const auto target = clampSlot (slot);
    const auto from = activeSlot();
    if (target == from)
        return;

    juce::MemoryBlock incoming;
    {
        const juce::SpinLock::ScopedLockType lock (slotStateLock);
        captureStateSnapshot (slotState[(size_t) from]);
        // A slot never used before starts as a copy of the other one.
        if (slotState[(size_t) target].isEmpty())
            captureStateSnapshot (slotState[(size_t) target]);
        incoming = slotState[(size_t) target];
    }

    const auto applied = [&]
    {
        const ScopedFlag applying (applyingState);
        suppressTrackingFor (80);
        return applySnapshotTree (incoming);
    }();
    if (! applied)
        return;
    trackingSuppressedUntil = 0;

    ensureSlotBaseline (target);
    recomputeDirtyMask (target);
    trackingSuppressedUntil = 0;

    isStateA = target == 0;
    ++stateVersion;
    notify (slotChanged | dirtyChanged);
    host.requestTimerRefresh();
}

bool SlotStore::getSlotState (int slot, juce::MemoryBlock& out) const
{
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
    const auto s = clampSlot (slot);
    if (! isValidStateSnapshot (snapshot))
        return false;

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

    if (s != activeSlot())
    {
        notify (dirtyChanged);
        return true;
    }
    return applyStateSnapshot (cleaned);
}

void SlotStore::setSlotMeta (int slot, const juce::String& key, bool dirty, bool valid, const std::vector<float>& values)
{
    const auto s = (size_t) clampSlot (slot);
    {
        const juce::SpinLock::ScopedLockType lock (slotMetaLock);
        slotPresetPath[s] = keyOrDefault (key);
    }
    for (size_t i = 0; i < (size_t) numTrackedParameters; ++i)
        baseline[s][i] = i < values.size() ? clampNormalised (values[i]) : 0.0f;

    baselineValid[s] = valid;
    // The slot is marked modified as a whole; its exact bits come back when it is active.
    dirtyMask[s] = (valid && dirty) ? 1u : 0u;
    if ((int) s == activeSlot())
    {
        // The live values are the slot's now: its exact bits against its baseline, or, with
        // none, a baseline of these values.
        ensureSlotBaseline ((int) s);
        recomputeDirtyMask ((int) s);
    }
    notify (dirtyChanged);
}

bool SlotStore::copySlot (int from, int to)
{
    const auto f = clampSlot (from), t = clampSlot (to);
    if (f == t)
        return true;

    juce::MemoryBlock snapshot;
    if (! getSlotState (f, snapshot))
        return false;

    const auto values = getSlotBaseline (f);
    const auto key = getSlotPresetPath (f);
    const auto dirty = isSlotDirty (f);
    const auto valid = isBaselineValid (f);

    if (! storeSlotState (t, snapshot))
        return false;
    setSlotMeta (t, key, dirty, valid, values);
    return true;
}

bool SlotStore::resetSlotToDefault (int slot)
{
    auto tree = parameters.copyState();
    tree.setProperty (filterOffSentinelsProperty, 1, nullptr);
    resetTreeToDefaults (tree, parameters);
    stripSnapshotExclusions (tree);
    juce::MemoryBlock snapshot;
    writeSnapshot (tree, snapshot);
    if (snapshot.isEmpty())
        return false;

    std::vector<float> defaults;
    for (auto* p : trackedParameters)
        defaults.push_back (p != nullptr ? clampNormalised (p->getDefaultValue()) : 0.0f);

    if (! storeSlotState (slot, snapshot))
        return false;
    setSlotMeta (slot, defaultPresetKey, false, true, defaults);
    return true;
}

//==============================================================================
void SlotStore::getSlotPresetPaths (juce::String& a, juce::String& b) const
{
    const juce::SpinLock::ScopedLockType lock (slotMetaLock);
    a = slotPresetPath[0];
    b = slotPresetPath[1];
}

juce::String SlotStore::getSlotPresetPath (int slot) const
{
    const juce::SpinLock::ScopedLockType lock (slotMetaLock);
    return slotPresetPath[(size_t) clampSlot (slot)];
}

void SlotStore::setSlotPresetPaths (const juce::String& a, const juce::String& b)
{
    const juce::SpinLock::ScopedLockType lock (slotMetaLock);
    slotPresetPath[0] = keyOrDefault (a);
    slotPresetPath[1] = keyOrDefault (b);
}

void SlotStore::setSlotPresetPath (int slot, const juce::String& key)
{
    const juce::SpinLock::ScopedLockType lock (slotMetaLock);
    slotPresetPath[(size_t) clampSlot (slot)] = keyOrDefault (key);
}

void SlotStore::markSlotLoaded (int slot, const juce::String& key)
{
    const auto s = clampSlot (slot);
    setSlotPresetPath (s, key);
    captureBaseline (s);
    dirtyMask[(size_t) s] = 0;
    baselineValid[(size_t) s] = true;
    trackingSuppressedUntil = 0;
    notify (dirtyChanged);
}

//==============================================================================
float SlotStore::currentNormalised (int index) const
{
    auto* p = trackedParameters[(size_t) index];
    return p != nullptr ? clampNormalised (p->getValue()) : 0.0f;
}

void SlotStore::captureBaseline (int slot)
{
    const auto s = (size_t) clampSlot (slot);
    ++baselineCaptureDepth;
    suppressTrackingFor (80);
    for (int i = 0; i < numTrackedParameters; ++i)
        baseline[s][(size_t) i] = currentNormalised (i);
    baselineValid[s] = true;
    --baselineCaptureDepth;
    trackingSuppressedUntil = 0;
}

void SlotStore::ensureSlotBaseline (int slot)
{
    if (! isBaselineValid (slot))
        captureBaseline (slot);
}

void SlotStore::recomputeDirtyMask (int slot)
{
    const auto s = (size_t) clampSlot (slot);
    if (! baselineValid[s])
        return;

    juce::uint32 mask = 0;
    for (int i = 0; i < numTrackedParameters; ++i)
        if (auto* p = trackedParameters[(size_t) i])
            if (! truko::valuesMatch (p, trackedComparisons()[(size_t) i], currentNormalised (i), baseline[s][(size_t) i]))
                mask |= 1u << i;

    if (dirtyMask[s].exchange (mask) != mask)
        notify (dirtyChanged);
}

std::vector<float> SlotStore::getSlotBaseline (int slot) const
{
    const auto s = (size_t) clampSlot (slot);
    std::vector<float> values;
    for (const auto& v : baseline[s])
        values.push_back (v.load());
    return values;
}

void SlotStore::setBaselineRaw (int slot, const std::array<float, numTrackedParameters>& values) noexcept
{
    const auto s = (size_t) clampSlot (slot);
    for (size_t i = 0; i < values.size(); ++i)
        baseline[s][i] = values[i];
}

void SlotStore::suppressTrackingFor (int milliseconds)
{
    const auto t = now();
    auto target = milliseconds > 0 ? t + (juce::uint32) milliseconds : t;
    if (target == 0)
        target = 1; // 0 means "not suppressed"
    // A deadline already passed counts as none, however long ago it was.
    const auto current = trackingSuppressedUntil.load();
    if (current == 0 || ! isLater (current, t) || isLater (target, current))
        trackingSuppressedUntil = target;
}

bool SlotStore::valuesMatch (const juce::String& id, float a, float b) const noexcept
{
    return truko::valuesMatch (parameters.getParameter (id), id, a, b);
}

void SlotStore::trackParameterChange (const juce::String& id, float newPlainValue) noexcept
{
    if (applyingState.load() || baselineCaptureDepth.load() > 0)
        return;
    const auto suppressedUntil = trackingSuppressedUntil.load();
    if (suppressedUntil != 0 && isLater (suppressedUntil, now()))
        return;

    const auto& ids = trackedParameterIds();
    int bit = -1;
    for (int i = 0; i < numTrackedParameters && bit < 0; ++i)
        if (id == ids[(size_t) i])
            bit = i;
    if (bit < 0)
        return;

    const auto s = (size_t) activeSlot();
    auto* p = trackedParameters[(size_t) bit];
    if (! baselineValid[s].load() || p == nullptr)
        return;

    const auto value = clampNormalised (p->convertTo0to1 (newPlainValue));
    const auto matches = truko::valuesMatch (p, trackedComparisons()[(size_t) bit], value, baseline[s][(size_t) bit].load());
    const auto flag = 1u << bit;
    const auto before = matches ? dirtyMask[s].fetch_and (~flag) : dirtyMask[s].fetch_or (flag);
    const auto after = matches ? (before & ~flag) : (before | flag);
    if (before != after)
        notify (dirtyChanged);
}

//==============================================================================
void SlotStore::seedInactiveSlot()
{
    if (slotsSeeded)
        return;

    const auto inactive = (size_t) (1 - activeSlot());
    const juce::SpinLock::ScopedLockType lock (slotStateLock);
    if (slotState[inactive].isEmpty())
        captureStateSnapshot (slotState[inactive]);
    slotsSeeded = true;
}

juce::MemoryBlock SlotStore::getStoredSnapshot (int slot) const
{
    const juce::SpinLock::ScopedLockType lock (slotStateLock);
    return slotState[(size_t) clampSlot (slot)];
}

void SlotStore::setStoredSnapshot (int slot, const juce::MemoryBlock& snapshot)
{
    const juce::SpinLock::ScopedLockType lock (slotStateLock);
    slotState[(size_t) clampSlot (slot)] = snapshot;
}

void SlotStore::refreshActiveSnapshot()
{
    const juce::SpinLock::ScopedLockType lock (slotStateLock);
    captureStateSnapshot (slotState[(size_t) activeSlot()]);
}

//==============================================================================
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
    if (! store.getSlotState (slot, c.snapshot))
        return false;
    c.presetKey = store.getSlotPresetPath (slot);
    c.dirty = store.isSlotDirty (slot);
    c.baselineValid = store.isBaselineValid (slot);
    c.baseline = store.getSlotBaseline (slot);
    StateClipboard::instance().store (std::move (c));
    return true;
}

bool pasteClipboardIntoSlot (SlotStore& store, int slot)
{
    const auto c = StateClipboard::instance().fetch();
    if (! store.isValidStateSnapshot (c.snapshot))
        return false;
    if (! store.storeSlotState (slot, c.snapshot))
        return false;
    store.setSlotMeta (slot, c.presetKey, c.dirty, c.baselineValid, c.baseline);
    return true;
}
} // namespace truko
