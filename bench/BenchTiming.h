#pragma once

#include "processor/PluginProcessor.h"
#include "tools/render/HostedPlugin.h"

#include <chrono>
#include <functional>
#include <vector>

// The benchmark's one timing loop, for the plug-in called directly and for its VST3 module.
namespace bench
{
using Clock = std::chrono::steady_clock;
using Setting = std::pair<const char*, float>;

struct Configuration
{
    const char* name;
    std::vector<Setting> settings;
    bool automate = false;       // move every ramped parameter every block
    bool silenceAfterLoud = false;
};

// TRUKONE with both filters after it, the Aggro limiter per channel, a delay and a 50 % mix.
extern const std::vector<Setting> heaviest;

// Sets a parameter by id to a plain value, the way the plug-in being measured takes it.
using SetParameter = std::function<void (const char* id, float plain)>;

// Noise at -6 dBFS (what the peer gets too), a quarter of the measured length again to warm up;
// for the denormal case the warm-up is loud (0 dBFS) and what is measured is silence. ns per
// sample frame.
double timeBlocks (juce::AudioProcessor& plugin, const SetParameter& set, const Configuration& config,
                   int channels, double rate, int blockSize, double seconds);

// processBlock called directly, in this process.
double measure (const Configuration& config, double rate, int channels, int blockSize, double seconds);

// TRUKO as a host runs it: the built VST3 module through JUCE's VST3 hosting, stereo. Settings
// go in as a host sends them (normalised), converted by the plug-in's own ranges.
double measureVst3 (render::HostedPlugin& hosted, const VantosTrukoAudioProcessor& ranges,
                    const Configuration& config, double rate, int blockSize, double seconds);
} // namespace bench
