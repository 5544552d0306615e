/*
 * Lets a thread borrow the right to touch components, and hands over those it may not delete.
 * holdMessageThread() waits for the lock while a watchdog thread limits the wait; the destructor
 * gives the lock back and posts the leftovers to the message thread.
 */
#include "editor/MessageThreadHold.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace truko
{
bool mayTouchComponents() noexcept
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->currentThreadHasLockedMessageManager();
}

bool MessageThreadHold::holdMessageThread (int timeoutMilliseconds)
{
    // Nothing is taken here, so held stays false and the destructor has nothing to release.
    if (mayTouchComponents())
        return true;
    if (held || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return held;

    try
    {
        lock = std::make_unique<juce::MessageManager::Lock>();
        std::mutex m;
        std::condition_variable answered;
        bool done = false;
        // The wait for the message thread is given up after the timeout.
        std::thread watchdog ([&]
        {
            std::unique_lock<std::mutex> l (m);
            // The predicate is checked before waiting, so an answer that came first is not missed.
            if (! answered.wait_for (l, std::chrono::milliseconds (timeoutMilliseconds), [&] { return done; }))
                lock->abort();
        });
        held = lock->tryEnter();
        {
            const std::lock_guard<std::mutex> l (m);
            done = true;
        }
        answered.notify_one();
        // The watchdog uses these locals by reference and must end before they do.
        watchdog.join();
    }
    catch (...)
    {
        held = false;
    }
    if (! held)
        lock.reset();
    return held;
}

void MessageThreadHold::deleteOnMessageThread (std::vector<std::unique_ptr<juce::Component>> components)
{
    for (auto& c : components)
        leftovers.push_back (std::move (c));
}

MessageThreadHold::~MessageThreadHold()
{
    if (held && lock != nullptr)
        lock->exit();
    if (leftovers.empty())
        return;

    // callAsync() needs a copyable function, which a captured vector of unique_ptr would prevent.
    auto owned = std::make_shared<std::vector<std::unique_ptr<juce::Component>>> (std::move (leftovers));
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || ! juce::MessageManager::callAsync ([owned] { owned->clear(); }))
    {
        // No message thread to take them (the process is ending): left to the system rather
        // than deleted here.
        for (auto& c : *owned)
            c.release();
    }
}
} // namespace truko
