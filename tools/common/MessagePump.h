#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own message-loop step (what its test runner uses); no modal loops needed.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace trukotools
{
// Runs the message loop on this thread for a while (tests and the snapshot tool).
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// Runs the message loop until the condition holds or the time is up (then says whether it
// held). For displays that follow a parameter on a timer: a loaded machine (sanitizers, a
// Debug build, a parallel suite) may take several ticks.
template <typename Condition>
bool pumpMessagesUntil (Condition&& condition, int timeoutMilliseconds = 3000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;
        pumpMessages (5);
    }
    return true;
}
} // namespace trukotools
