#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace truko
{
// True where components may be touched: on the message thread, or on a thread that holds the
// message manager's lock.
bool mayTouchComponents() noexcept;

// Some hosts let go of an editor from a thread other than the message thread. The editor then
// takes the message manager's lock for the whole of its destruction, so its components are
// taken down as they would be on the message thread. Derive from this first: bases go last,
// so the lock is held until the last member and the component itself are gone.
//
// Should the message thread not answer in time (a host waiting on the very thread that closes
// the editor), the lock is not taken and the editor drops only what it owns.
class MessageThreadHold
{
public:
    MessageThreadHold() = default;
    ~MessageThreadHold();

    // Takes the lock unless this thread may already touch components; false if it cannot.
    bool holdMessageThread (int timeoutMilliseconds = 1000);

    // Components this thread may not delete (it holds no lock): deleted on the message thread
    // once the editor itself is gone (its last base goes after the component it derives from,
    // so nothing the editor does as it ends reaches them after they are deleted).
    void deleteOnMessageThread (std::vector<std::unique_ptr<juce::Component>> components);

private:
    std::unique_ptr<juce::MessageManager::Lock> lock;
    bool held = false;
    std::vector<std::unique_ptr<juce::Component>> leftovers;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadHold)
};
} // namespace truko
