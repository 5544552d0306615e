#pragma once

#include "processor/PluginProcessor.h"

#include <cstdlib>

// libFuzzer's entry point, defined by each target.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);

// A home folder of the fuzzing run's own, so that the presets a plug-in installs never land in
// the real user's folder; it goes when the process ends.
inline void useFuzzHome()
{
    static const auto home = []
    {
        auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("truko-fuzz-home", "", false);
        folder.createDirectory();
        // libFuzzer ends with exit(): the folder goes with the process.
        static juce::File toRemove;
        toRemove = folder;
        std::atexit ([] { toRemove.deleteRecursively(); });
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        return folder;
    }();
    juce::ignoreUnused (home);
}

// One processor for the whole fuzzing run, in a home folder of its own. It and JUCE stay up
// until the process ends (libFuzzer exits without unwinding them in order).
inline VantosTrukoAudioProcessor& fuzzProcessor()
{
    static auto* juceInit = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceInit);
    useFuzzHome();
    static auto* processor = new VantosTrukoAudioProcessor();
    return *processor;
}
