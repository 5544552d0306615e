#pragma once

#include <array>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "state/ChangeTracking.h"

namespace truko
{
// What changed in the slots, for whoever shows them: which slot is active (and the live
// values with it), or which slots count as modified.
enum class StateChange : int { slot = 1, dirty = 4 };

constexpr int operator| (StateChange a, StateChange b) noexcept { return (int) a | (int) b; }

// The two A/B slots: the stored snapshot, preset key, baseline and dirty mask of each, which
// one is active, and the change tracking that keeps the active slot's mask current.
//
// Threads: everything runs on the message thread except the tracking listener, which runs on
// whichever thread changes a parameter (the audio thread during automation). What the
// listener shares is atomic; it allocates nothing and takes no lock.
class SlotStore
{
public:
    // What the store needs from its processor.
    struct Host
    {
        virtual ~Host() = default;
        // changes: StateChange bits, or'ed together.
        virtual void notifyStateChanged (int changes) = 0;
        virtual void requestTimerRefresh() = 0;
    };

    using Clock = juce::uint32 (*)();

    SlotStore (juce::AudioProcessorValueTreeState& parameters, std::atomic<bool>& applyingState,
               std::atomic<int>& stateVersion, Host& host);
    ~SlotStore();

    static int clampSlot (int slot) noexcept { return slot < 1 ? 0 : 1; }
    int activeSlot() const noexcept { return isStateA.load() ? 0 : 1; }
    bool isSlotAActive() const noexcept { return isStateA.load(); }

    // Snapshots of the live parameters.
    void captureStateSnapshot (juce::MemoryBlock& out) const;
    bool isValidStateSnapshot (const juce::MemoryBlock& snapshot) const;
    bool applyStateSnapshot (const juce::MemoryBlock& snapshot);

    // A/B operations (message thread).
    void switchToSlot (int slot);
    bool copySlot (int from, int to);
    bool resetSlotToDefault (int slot);
    bool getSlotState (int slot, juce::MemoryBlock& out) const;
    bool storeSlotState (int slot, const juce::MemoryBlock& snapshot);
    void setSlotMeta (int slot, const juce::String& key, bool dirty, bool valid, const std::vector<float>& values);
    void getSlotPresetPaths (juce::String& a, juce::String& b) const;
    void setSlotPresetPaths (const juce::String& a, const juce::String& b);
    void setSlotPresetPath (int slot, const juce::String& key);
    juce::String getSlotPresetPath (int slot) const;
    void markSlotLoaded (int slot, const juce::String& key);
    void ensureSlotBaseline (int slot);
    void captureBaseline (int slot);
    void recomputeDirtyMask (int slot);
    std::vector<float> getSlotBaseline (int slot) const;
    bool isSlotDirty (int slot) const noexcept { return dirtyMask[(size_t) clampSlot (slot)].load() != 0; }
    juce::uint32 getDirtyMask (int slot) const noexcept { return dirtyMask[(size_t) clampSlot (slot)].load(); }
    bool isBaselineValid (int slot) const noexcept { return baselineValid[(size_t) clampSlot (slot)].load(); }
    void suppressTrackingFor (int milliseconds);
    bool valuesMatch (const juce::String& id, float a, float b) const noexcept;

    // First prepareToPlay: the inactive slot starts as a copy of the live state.
    void seedInactiveSlot();

    // The saved plug-in state reads and writes the raw slot data.
    juce::MemoryBlock getStoredSnapshot (int slot) const;
    void setStoredSnapshot (int slot, const juce::MemoryBlock& snapshot);
    void refreshActiveSnapshot();
    void setDirtyMaskRaw (int slot, juce::uint32 mask) noexcept { dirtyMask[(size_t) clampSlot (slot)] = mask; }
    void setBaselineValidRaw (int slot, bool valid) noexcept { baselineValid[(size_t) clampSlot (slot)] = valid; }
    void setBaselineRaw (int slot, const std::array<float, numTrackedParameters>& values) noexcept;
    void setActiveSlotRaw (int slot) noexcept { isStateA = clampSlot (slot) == 0; }
    void clearTrackingSuppression() noexcept { trackingSuppressedUntil = 0; }

    // Tracking of one parameter change (the listener's work; public for tests).
    void trackParameterChange (const juce::String& id, float newPlainValue) noexcept;

    // Tests only: the millisecond counter the suppression windows use.
    void setClockForTests (Clock clock) noexcept { now = clock; }

    juce::AudioProcessorValueTreeState& getParameters() noexcept { return parameters; }

private:
    class TrackedParamListener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit TrackedParamListener (SlotStore& s) : store (s) {}
        void parameterChanged (const juce::String& id, float newValue) override { store.trackParameterChange (id, newValue); }

    private:
        SlotStore& store;
    };

    bool applySnapshotTree (const juce::MemoryBlock& snapshot);
    float currentNormalised (int index) const;
    void notify (StateChange change) { host.notifyStateChanged ((int) change); }
    void notify (int changes) { host.notifyStateChanged (changes); }

    juce::AudioProcessorValueTreeState& parameters;
    std::atomic<bool>& applyingState;
    std::atomic<int>& stateVersion;
    Host& host;

    std::array<juce::RangedAudioParameter*, numTrackedParameters> trackedParameters {};

    std::atomic<bool> isStateA { true };
    std::array<juce::MemoryBlock, 2> slotState;
    juce::SpinLock slotStateLock;
    std::array<juce::String, 2> slotPresetPath;
    juce::SpinLock slotMetaLock;
    std::array<std::array<std::atomic<float>, numTrackedParameters>, 2> baseline {};
    std::array<std::atomic<juce::uint32>, 2> dirtyMask {};
    std::array<std::atomic<bool>, 2> baselineValid {};
    std::atomic<juce::uint32> trackingSuppressedUntil { 0 };
    std::atomic<int> baselineCaptureDepth { 0 };
    bool slotsSeeded = false;
    Clock now = &juce::Time::getMillisecondCounter;

    TrackedParamListener listener { *this };
};

// The state clipboard of the A/B menu, shared by every plug-in instance in the process.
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
