/*
 * Runs the registered tests with a JUCE logger installed, detached again before that local object
 * dies.
 */
#include <gtest/gtest.h>

#include "JuceAssertions.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    trukotest::AssertionsAsFailures assertions;
    juce::Logger::setCurrentLogger (&assertions);
    const auto result = RUN_ALL_TESTS();
    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
