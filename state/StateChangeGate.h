#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace truko
{
// The one door through which every change of the plug-in's state passes.
//
// The rule: a change of the state holds this gate from its first read to its last write, so
// that two changes never interleave; a second change waits until the first is done. Changes
// are a host restoring a saved state, on whatever thread the host calls from, and on the
// message thread a preset load, an A/B switch, a copy, a paste, a reset and saving the state
// (which refreshes the active slot). The gate is re-entrant: a change may be made of smaller
// ones. The VST3 entry point takes it before JUCE's wrapper starts a restore.
//
// Lock order: the gate comes before the parameter tree's own lock. A change on the message
// thread tells the host of every parameter it moves from inside the change (JUCE's wrapper
// calls the host there), so a host must not restore a state on another thread while holding a
// lock that its own parameter callbacks wait for.
//
// The audio thread never takes it and never waits. While the live parameters are being
// replaced the gate's sequence number is odd; a block that read the parameters while the
// number was odd, or while it moved, keeps the targets of the block before, so every block
// takes all old or all new values.
class StateChangeGate
{
public:
    // Holds the gate for the length of a change.
    class Change
    {
    public:
        explicit Change (StateChangeGate& g) : lock (g.lock) {}

    private:
        const juce::ScopedLock lock;
        JUCE_DECLARE_NON_COPYABLE (Change)
    };

    // Holds the gate while the live parameters are replaced; the sequence number is odd
    // until the outermost replacement ends.
    class Replacement
    {
    public:
        explicit Replacement (StateChangeGate& g) : gate (g), lock (g.lock)
        {
            if (gate.replacementDepth++ == 0)
            {
                gate.sequence.fetch_add (1, std::memory_order_relaxed);
                std::atomic_thread_fence (std::memory_order_release);
            }
        }

        ~Replacement()
        {
            if (--gate.replacementDepth == 0)
                gate.sequence.fetch_add (1, std::memory_order_release);
        }

    private:
        StateChangeGate& gate;
        const juce::ScopedLock lock;
        JUCE_DECLARE_NON_COPYABLE (Replacement)
    };

    // Any thread: whether the live parameters are being replaced right now (the change
    // tracking ignores the changes a replacement makes).
    bool isReplacing() const noexcept { return (sequence.load (std::memory_order_acquire) & 1u) != 0; }

    // Audio thread: runs `read` over values a replacement changes, and says whether what it
    // read is whole (no replacement ran meanwhile). Never waits.
    template <typename Read>
    bool readWhole (Read&& read) const noexcept
    {
        const auto before = sequence.load (std::memory_order_acquire);
        if ((before & 1u) != 0)
            return false;
        read();
        std::atomic_thread_fence (std::memory_order_acquire);
        return sequence.load (std::memory_order_relaxed) == before;
    }

private:
    juce::CriticalSection lock;
    std::atomic<juce::uint32> sequence { 0 };
    int replacementDepth = 0;   // only touched while the lock is held
};
} // namespace truko
