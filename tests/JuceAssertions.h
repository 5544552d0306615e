#pragma once

#include <atomic>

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

inline std::atomic<int>& assertionsSeenWhileExpected()
{
    static std::atomic<int> seen { 0 };
    return seen;
}

struct ExpectJuceAssertions
{
    ExpectJuceAssertions() { ++expectedAssertionScopes(); }
    ~ExpectJuceAssertions() { --expectedAssertionScopes(); }
    ExpectJuceAssertions (const ExpectJuceAssertions&) = delete;
    ExpectJuceAssertions& operator= (const ExpectJuceAssertions&) = delete;
};
} // namespace trukotest
