#pragma once

#include <atomic>
#include <iostream>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

// In the Debug test build JUCE logs each failed assertion instead of only printing it, and the
// test programs turn every one into a failure of the running test. A test that drives a path
// where JUCE is expected to complain says so for its duration.
namespace trukotest
{
inline std::atomic<int>& expectedAssertionScopes()
{
    static std::atomic<int> scopes { 0 };
    return scopes;
}

struct ExpectJuceAssertions
{
    ExpectJuceAssertions() { ++expectedAssertionScopes(); }
    ~ExpectJuceAssertions() { --expectedAssertionScopes(); }
    ExpectJuceAssertions (const ExpectJuceAssertions&) = delete;
    ExpectJuceAssertions& operator= (const ExpectJuceAssertions&) = delete;
};

// Installed by the test programs' main(): turns each logged assertion into a failure of the
// running test, unless the test expects it.
class AssertionsAsFailures : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        std::cerr << message << std::endl;
        if (! message.startsWith ("JUCE Assertion failure"))
            return;
        if (expectedAssertionScopes().load() > 0)
            return;
        ADD_FAILURE() << message << "\n" << juce::SystemStats::getStackBacktrace();
    }
};
} // namespace trukotest
