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
            if (! answered.wait_for (l, std::chrono::milliseconds (timeoutMilliseconds), [&] { return done; }))
                lock->abort();
        });
        held = lock->tryEnter();
        {
            const std::lock_guard<std::mutex> l (m);
            done = true;
        }
        answered.notify_one();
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

MessageThreadHold::~MessageThreadHold()
{
    if (held && lock != nullptr)
        lock->exit();
}
} // namespace truko
