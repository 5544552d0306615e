/*
 * Times processBlock on generated noise and gives the average cost per frame. timeBlocks does the
 * work for any JUCE processor; the caller supplies a function that sets a parameter by id, which
 * hides whether the target is in-process or hosted. measure builds a new processor for each call,
 * while measureVst3 reuses the instance it is given.
 */
#include "BenchTiming.h"

#include <random>

namespace bench
{
const std::vector<Setting> heaviest { { "trukoSwitch", 1.0f }, { "hpfHz", 120.0f },      { "lpfHz", 6000.0f },
                                      { "filterButton", 1.0f }, { "limiterButton", 2.0f }, { "channelMode", 1.0f },
                                      { "msDelayForPhase", 3.0f }, { "globalMix", 50.0f },  { "trukoDrive", 7.0f } };

namespace
{
// `id` must name one of the processor's parameters, as the pointer is used directly.
void setPlain (VantosTrukoAudioProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Two positions for every ramped parameter; automation alternates between them.
const std::vector<std::pair<const char*, std::pair<float, float>>> automated {
    { "inputGain", { -3.0f, 3.0f } },      { "outputGain", { -2.0f, 2.0f } }, { "trukoLevel", { -1.0f, 1.0f } },
    { "trukoDrive", { 6.0f, 8.0f } },      { "globalMix", { 40.0f, 60.0f } }, { "hpfHz", { 100.0f, 140.0f } },
    { "lpfHz", { 5000.0f, 7000.0f } },     { "msDelayForPhase", { 2.9f, 3.1f } },
};
} // namespace

double timeBlocks (juce::AudioProcessor& plugin, const SetParameter& set, const Configuration& config,
                   int channels, double rate, int blockSize, double seconds)
{
    for (auto [id, value] : config.settings)
        set (id, value);
    plugin.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    // The fixed seed gives every call the same noise, so runs differ only in timing.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    // Two seconds at 48 kHz in blocks of 512 make 187 whole blocks, preceded by 187 / 4 + 1 = 47
    // to warm up. Even the shortest request gets one of each.
    const auto blocks = std::max (1, (int) (seconds * rate / blockSize));
    Clock::duration total {};
    for (int block = -(blocks / 4 + 1); block < blocks; ++block)
    {
        if (config.automate)
            for (const auto& [id, values] : automated)
                set (id, block % 2 == 0 ? values.first : values.second);

        const auto measured = block >= 0;
        // The buffer is filled anew for each block because processBlock writes its output over it.
        if (config.silenceAfterLoud && measured)
            buffer.clear();
        else
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, (config.silenceAfterLoud ? 2.0f : 1.0f) * noise (random));

        const auto start = Clock::now();
        plugin.processBlock (buffer, midi);
        if (measured)
            total += Clock::now() - start;
    }
    plugin.releaseResources();

    const auto ns = (double) std::chrono::duration_cast<std::chrono::nanoseconds> (total).count();
    // Divides by frames, not samples, so a stereo figure covers both channels.
    return ns / ((double) blocks * blockSize);
}

double measure (const Configuration& config, double rate, int channels, int blockSize, double seconds)
{
    VantosTrukoAudioProcessor p;
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    // The bus layout has to be in place before timeBlocks calls prepareToPlay.
    p.setBusesLayout (layout);
    p.setRateAndBufferSizeDetails (rate, blockSize);
    return timeBlocks (p, [&p] (const char* id, float value) { setPlain (p, id, value); }, config, channels, rate,
                       blockSize, seconds);
}

// Parameters that `config` does not name keep whatever an earlier call left in `hosted`.
double measureVst3 (render::HostedPlugin& hosted, const VantosTrukoAudioProcessor& ranges,
                    const Configuration& config, double rate, int blockSize, double seconds)
{
    auto setHosted = [&] (const char* id, float plain)
    {
        if (auto* param = hosted.findParameter (id))
            param->setValueNotifyingHost (ranges.parameters.getParameter (id)->convertTo0to1 (plain));
    };
    return timeBlocks (hosted.instance(), setHosted, config, 2, rate, blockSize, seconds);
}
} // namespace bench
