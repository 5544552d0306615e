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
} // namespace trukotools
