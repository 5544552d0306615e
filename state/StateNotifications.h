#pragma once

namespace truko
{
// What changed in the slots, for whoever shows them: which slot is active (and the live
// values with it), or which slots count as modified.
enum class StateChange : int { slot = 1, dirty = 4 };

constexpr int operator| (StateChange a, StateChange b) noexcept { return (int) a | (int) b; }

// How the state layer tells its processor that something changed. Callable from any thread.
struct StateNotifications
{
    virtual ~StateNotifications() = default;
    // changes: StateChange bits, or'ed together.
    virtual void notifyStateChanged (int changes) = 0;
    virtual void requestTimerRefresh() = 0;
};
} // namespace truko
