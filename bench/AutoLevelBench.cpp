/*
 * Reports Auto Level in two parts: its processing time, then its effect on loudness. The first
 * part times an in-process processor through bench::measure, with the switch off and on for two
 * groups of settings. The second plays one drum loop through a newly loaded VST3 module for each
 * voicing, drive and switch position, and measures what comes out.
 */
#include "AutoLevelBench.h"

#include "BenchTiming.h"
#include "tools/common/LoudnessMeter.h"
#include "tools/common/PlayThrough.h"

#include <cstdio>

namespace
{
juce::File drumLoopFile()
{
    return juce::File (TRUKO_SOURCE_DIR).getChildFile ("resources/demo/drum-loop.wav");
}

// The drum loop's integrated loudness through the module at one setting (the first 3 s left out).
double loopLoudness (const trukotools::Stereo& loop, const char* voicing, const char* drive, bool autoLevel)
{
    juce::String error;
    auto plugin = render::HostedPlugin::load (render::defaultPluginBundle(), loop.rate, 512, error);
    if (plugin == nullptr)
        return std::nan ("");
    trukotools::setByText (*plugin, "Mode", voicing);
    trukotools::setByText (*plugin, "Drive", drive);
    trukotools::setByText (*plugin, "Auto Level", autoLevel ? "On" : "Off");
    return trukotools::measureLoudness (trukotools::playThrough (*plugin, loop), 3.0).integrated;
}
} // namespace

int measureAutoLevel (int runs, double seconds)
{
    std::printf ("Auto Level cost: processBlock called directly, 48 kHz stereo, blocks of 512; ns per stereo frame\n"
                 "(best of %d, off and on measured in turn) and on over off.\n\n", runs);
    std::printf ("%-14s %10s %10s %8s\n", "", "off", "on", "on/off");
    for (const auto& [name, settings] : { std::pair { "defaults", std::vector<bench::Setting> {} },
                                          std::pair { "heaviest", bench::heaviest } })
    {
        // Larger than any real timing, so the first run replaces it.
        double off = 1.0e30, on = 1.0e30;
        for (int run = 0; run < runs; ++run)
            for (auto autoLevel : { 0.0f, 1.0f })
            {
                auto withIt = settings;
                // Goes last in a copy: timeBlocks applies settings in order, so this one wins, and
                // the next pass starts from the unchanged list.
                withIt.push_back ({ "autoLevel", autoLevel });
                auto& best = autoLevel > 0.5f ? on : off;
                best = std::min (best, bench::measure ({ name, withIt }, 48000.0, 2, 512, seconds));
            }
        // The ratio is of the two minima: 100 ns off and 110 ns on print as 1.10.
        std::printf ("%-14s %10.1f %10.1f %8.2f\n", name, off, on, on / off);
        std::fflush (stdout);
    }

    const auto loop = trukotools::drumLoop (drumLoopFile(), 12.0);
    std::printf ("\nThe drum loop (%.1f LUFS integrated) through the VST3 module, Level and Output 0 dB, Global Mix 100 %%:\n"
                 "integrated loudness in LUFS after the first 3 s (libebur128), Auto Level off / on.\n\n",
                 trukotools::measureLoudness (loop, 3.0).integrated);
    std::printf ("%-8s", "Drive");
    for (auto* drive : { "0", "2.5", "5", "7.5", "10" })
        std::printf (" %15s", drive);
    std::printf ("\n");
    for (auto* voicing : { "TRUKO", "TRUKONE" })
    {
        std::printf ("%-8s", voicing);
        // The drives must stay in the order of the heading above, since the columns are matched by
        // position only.
        for (auto* drive : { "0", "2.5", "5", "7.5", "10" })
            std::printf ("   %5.1f / %5.1f", loopLoudness (loop, voicing, drive, false), loopLoudness (loop, voicing, drive, true));
        std::printf ("\n");
        std::fflush (stdout);
    }
    return 0;
}
