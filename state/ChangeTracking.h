#pragma once

#include <array>
#include <optional>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "state/Parameters.h"
#include "state/StateChangeGate.h"
#include "state/StateNotifications.h"

namespace truko
{
inline constexpr int numTrackedParameters = 14;

// Tracked parameters in dirty-mask bit order ("bypassOn" is not tracked).
const std::array<const char*, numTrackedParameters>& trackedParameterIds();
// How each tracked parameter is compared, in the same order.
const std::array<ComparedAs, numTrackedParameters>& trackedComparisons();

// The text a value is compared by: two decimals, an integer, or "OFF" for an off filter.
// Held in a fixed buffer so that comparing costs no allocation (it runs during automation).
struct TrackingText
{
    char text[32] {};

    bool operator== (const TrackingText& other) const noexcept { return std::strcmp (text, other.text) == 0; }
    bool operator!= (const TrackingText& other) const noexcept { return ! operator== (other); }
};

TrackingText makeTrackingText (ComparedAs how, float plainValue) noexcept;
TrackingText makeTrackingText (const juce::String& parameterId, float plainValue) noexcept;
juce::String trackingText (const juce::String& parameterId, float plainValue);

// Whether two normalised values of a parameter show the same tracking text (for an unknown
// parameter: whether they differ by at most 0.000001).
bool valuesMatch (const juce::RangedAudioParameter* parameter, ComparedAs how, float a, float b) noexcept;

// A normalised value made safe: non-finite or negative becomes 0, above 1 becomes 1.
inline float clampNormalised (float v) noexcept { return std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : 0.0f; }

// The millisecond counter wraps: T1 is later than T2 when (T1 − T2) read as signed is positive.
inline bool isLater (juce::uint32 t1, juce::uint32 t2) noexcept { return (juce::int32) (t1 - t2) > 0; }

using Baseline = std::array<float, numTrackedParameters>;

// The change tracking of the two A/B slots: each slot's baseline (the tracked values when its
// preset was loaded, or it was filled or reset) and dirty mask (bit i: tracked parameter i
// differs from the baseline), and the listener that keeps the active slot's mask current.
// Changes the system makes itself are not tracked: those during a replacement of the live
// parameters, during a baseline capture, and those inside a suppression window (they may
// arrive late from other threads).
//
// Threads: the listener runs on whichever thread changes a parameter (the audio thread during
// automation); what it shares is atomic, and it allocates nothing and takes no lock. The rest
// runs inside a state change (StateChangeGate).
class ChangeTracker
{
public:
    using Clock = juce::uint32 (*)();

    // slotAActive: which slot is active, as the slot store keeps it.
    ChangeTracker (juce::AudioProcessorValueTreeState& parameters, const StateChangeGate& gate,
                   const std::atomic<bool>& slotAActive, StateNotifications& notifications);
    ~ChangeTracker();

    bool isSlotDirty (int slot) const noexcept { return dirtyMask[index (slot)].load() != 0; }
    juce::uint32 getDirtyMask (int slot) const noexcept { return dirtyMask[index (slot)].load(); }
    bool isBaselineValid (int slot) const noexcept { return baselineValid[index (slot)].load(); }
    std::vector<float> getBaseline (int slot) const;

    // The baseline from the live values; it does not change the mask.
    void captureBaseline (int slot);
    void ensureBaseline (int slot);
    void recomputeDirtyMask (int slot);
    // A preset was loaded into the slot: a fresh baseline from the live values, a clean mask.
    void markLoaded (int slot);
    // Metadata copied or pasted from elsewhere: the slot counts as modified as a whole (bit 0)
    // until its exact bits are recomputed when it is active.
    void setFromElsewhere (int slot, bool dirty, bool valid, const std::vector<float>& values);
    // A saved state's metadata: the mask as saved; without a baseline the slot's baseline is
    // invalid and its numbers stay as they were.
    void restore (int slot, juce::uint32 mask, const std::optional<Baseline>& baseline) noexcept;

    void suppressFor (int milliseconds);
    void endSuppression() noexcept { trackingSuppressedUntil = 0; }

    // One parameter change (the listener's work; public for tests).
    void trackParameterChange (const juce::String& id, float newPlainValue) noexcept;

    // Tests only: the millisecond counter the suppression windows use.
    void setClockForTests (Clock clock) noexcept { now = clock; }

private:
    class Listener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit Listener (ChangeTracker& t) : tracker (t) {}
        void parameterChanged (const juce::String& id, float newValue) override { tracker.trackParameterChange (id, newValue); }

    private:
        ChangeTracker& tracker;
    };

    static size_t index (int slot) noexcept { return slot < 1 ? 0 : 1; }
    size_t activeIndex() const noexcept { return slotAActive.load() ? 0 : 1; }
    float currentNormalised (int parameterIndex) const;
    void notifyDirty() { notifications.notifyStateChanged ((int) StateChange::dirty); }

    juce::AudioProcessorValueTreeState& parameters;
    const StateChangeGate& gate;
    const std::atomic<bool>& slotAActive;
    StateNotifications& notifications;

    std::array<juce::RangedAudioParameter*, numTrackedParameters> trackedParameters {};
    std::array<std::array<std::atomic<float>, numTrackedParameters>, 2> baseline {};
    std::array<std::atomic<juce::uint32>, 2> dirtyMask {};
    std::array<std::atomic<bool>, 2> baselineValid {};
    std::atomic<juce::uint32> trackingSuppressedUntil { 0 };
    std::atomic<int> baselineCaptureDepth { 0 };
    Clock now = &juce::Time::getMillisecondCounter;

    Listener listener { *this };
};
} // namespace truko
