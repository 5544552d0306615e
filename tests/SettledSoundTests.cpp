// Same settings, same sound: once every ramp has settled, the output depends on the settings
// alone — not on the block size, not on whether the settings came before or after
// prepareToPlay, and not on what was set before.

#include "TestHelpers.h"

using namespace trukotest;

namespace
{
constexpr double rate = 48000.0;
constexpr int changeAt = (int) rate / 5;                 // other settings play for 0.2 s first
constexpr int compareFrom = changeAt + (int) rate / 2;   // half a second after the last change
constexpr int length = compareFrom + (int) rate / 2;

enum class History { beforePrepare, afterPrepare, afterOtherSettings };

const char* nameOf (History h)
{
    switch (h)
    {
        case History::beforePrepare: return "set before prepare";
        case History::afterPrepare: return "set after prepare";
        case History::afterOtherSettings: return "set after other settings";
    }
    return "";
}

struct Sound
{
    float voicing, drive, oversampling;
    bool userFilters = true;
};

// Every parameter that shapes the sound: the wanted value and a different one for the history
// before it. That history is quieter, since the limiter's release (150 ms in Safe) is a memory
// of its own by design: after a much louder past it takes the better part of a second to let go.
std::vector<std::pair<const char*, std::pair<float, float>>> settingsFor (const Sound& s)
{
    return { { "trukoSwitch", { s.voicing, 1.0f - s.voicing } },
             { "trukoDrive", { s.drive, 10.0f - s.drive } },
             { "oversampling", { s.oversampling, s.oversampling > 0.0f ? 0.0f : 2.0f } },
             { "inputGain", { 0.0f, -6.0f } },
             { "trukoLevel", { 0.0f, -4.0f } },
             { "outputGain", { 0.0f, -3.0f } },
             { "limiterButton", { 1.0f, 2.0f } },
             { "hpfHz", { s.userFilters ? 60.0f : 0.0f, 300.0f } },
             { "lpfHz", { s.userFilters ? 12000.0f : 20001.0f, 3000.0f } },
             { "filterButton", { 0.0f, 1.0f } },
             { "wetPolarity", { 0.0f, 1.0f } },
             { "msDelayForPhase", { 0.5f, 3.0f } },
             { "globalMix", { 100.0f, 60.0f } } };
}

// A 1 kHz sine at -6 dBFS, stereo, with the settings arriving as the history says; the output.
juce::AudioBuffer<float> render (const Sound& sound, History history, int block)
{
    Processor p;
    p.setRateAndBufferSizeDetails (rate, block);
    const auto settings = settingsFor (sound);
    const auto apply = [&] (bool wanted)
    {
        for (const auto& [id, values] : settings)
            setPlain (p, id, wanted ? values.first : values.second);
    };
    if (history == History::beforePrepare)
        apply (true);
    if (history == History::afterOtherSettings)
        apply (false);
    p.prepareToPlay (rate, block);

    auto signal = makeSine (2, length, rate, 1000.0, 0.5f);
    juce::AudioBuffer<float> first (signal.getArrayOfWritePointers(), 2, 0, changeAt);
    juce::AudioBuffer<float> rest (signal.getArrayOfWritePointers(), 2, changeAt, length - changeAt);
    if (history == History::afterPrepare)
        apply (true);
    processInBlocks (p, first, block);
    if (history == History::afterOtherSettings)
        apply (true);
    processInBlocks (p, rest, block);
    return signal;
}

void expectTheSameSettledSound (const Sound& sound, std::initializer_list<int> blocks, float tolerance = 1.0e-6f)
{
    const auto reference = render (sound, History::beforePrepare, 512);
    for (const auto history : { History::beforePrepare, History::afterPrepare, History::afterOtherSettings })
        for (const int block : blocks)
        {
            if (history == History::beforePrepare && block == 512)
                continue;
            EXPECT_LE (largestDifference (render (sound, history, block), reference, compareFrom), tolerance)
                << (sound.voicing > 0.5f ? "TRUKONE" : "TRUKO") << " drive " << sound.drive << ", oversampling choice "
                << sound.oversampling << ", " << nameOf (history) << ", blocks of " << block;
        }
}
} // namespace

TEST (SettledSound, SameSettingsGiveTheSameOutputWhateverTheHistoryAndBlockSize)
{
    for (const float voicing : { 0.0f, 1.0f })
        for (const float drive : { 2.0f, 7.0f, 10.0f })
            expectTheSameSettledSound ({ voicing, drive, 0.0f }, { 1, 37, 512, 4096 });
}

// Oversampled, with the user's filters off: their single-precision rounding, different for each
// history, reaches the anti-aliased shaper, whose mean over a very short step is taken at the
// step's middle instead, and that choice can come out either way (up to about 2e-5 at drive 9).
// The resampling filters sum eight outputs at a time and the rest one by one, so where a block
// ends changes their rounding: a few 1e-7 before the drive, about 1e-6 after it.
TEST (SettledSound, OversampledTheSameHolds)
{
    for (const float voicing : { 0.0f, 1.0f })
        for (const float oversampling : { 1.0f, 2.0f })
            expectTheSameSettledSound ({ voicing, 9.0f, oversampling, false }, { 37, 512 }, 1.0e-5f);
}

