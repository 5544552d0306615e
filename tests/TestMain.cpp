#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>
#if ! JUCE_WINDOWS
 #include <unistd.h>
#endif

#include "JuceAssertions.h"
#include "tools/common/BareXServer.h"

namespace
{
// Every test process works in a home folder of its own, so no test ever touches the real
// user's presets, whatever runs it (CTest or a developer by hand). A folder handed down by a
// parent test process is kept.
#if JUCE_WINDOWS
// [Windows] The presets live in the user's application-data folder, which Windows gives by
// its own means, not by an environment variable: the tests run in a Wine prefix of their own
// (inside the build folder), one test program at a time.
juce::File useTemporaryHome() { return {}; }
#else
juce::File useTemporaryHome()
{
    if (std::getenv ("TRUKO_TEST_HOME_SET") != nullptr)
        return {};

    // The process id keeps homes apart when CTest starts several test processes at once
    // (a name merely free when looked at could be taken by a twin a moment later).
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("truko-test-home-" + juce::String ((int) getpid()) + "-"
                                                        + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()),
                                                    "", false);
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    setenv ("TRUKO_TEST_HOME_SET", "1", 1);
    return home;
}
#endif

} // namespace

int main (int argc, char** argv)
{
    const auto home = useTemporaryHome();
    ::testing::InitGoogleTest (&argc, argv);
    trukotools::makeWindowManagerAtoms();
    trukotest::AssertionsAsFailures assertions;
    juce::Logger::setCurrentLogger (&assertions);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        result = RUN_ALL_TESTS();
    }
    juce::Logger::setCurrentLogger (nullptr);
    if (home != juce::File())
        home.deleteRecursively();
    return result;
}
