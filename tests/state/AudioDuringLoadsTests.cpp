#include "StateTestHelpers.h"

#include <thread>

using namespace trukotest;

// A block that arrives while the message thread is half-way through replacing the live
// parameters is processed with the targets of the block before, exactly as if nothing had
// happened yet: it never passes dry, and never hears half a preset.
TEST (AudioDuringLoads, ABlockDuringAStateChangeKeepsThePreviousTargets)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    Processor live, reference;
    for (auto* p : { &live, &reference })
    {
        p->prepareToPlay (rate, block);
        setPlain (*p, "trukoDrive", 7.0f);
        setPlain (*p, "globalMix", 80.0f);
    }

    juce::MidiBuffer midi;
    for (int n = 0; n < 40; ++n) // every ramp settles
    {
        auto a = makeSine (2, block, rate, 110.0, 0.4f, n * block), b = a;
        live.processBlock (a, midi);
        reference.processBlock (b, midi);
    }

    auto during = makeSine (2, block, rate, 110.0, 0.4f, 40 * block), expected = during;
    {
        const truko::StateChangeGate::Replacement replacing (live.getStateGate());
        setPlain (live, "trukoDrive", 1.0f);
        setPlain (live, "outputGain", -18.0f);
        setPlain (live, "bypassOn", 1.0f);
        live.processBlock (during, midi);
    }
    reference.processBlock (expected, midi);
    EXPECT_EQ (largestDifference (during, expected), 0.0f);

    // Once the state is whole, the next block ramps towards it from there.
    auto after = makeSine (2, block, rate, 110.0, 0.4f, 41 * block), unchanged = after;
    live.processBlock (after, midi);
    reference.processBlock (unchanged, midi);
    EXPECT_GT (largestDifference (after, unchanged), 0.01f);
    EXPECT_LT (std::abs (after.getSample (0, 0) - unchanged.getSample (0, 0)), 0.01f);
}

// Audio keeps running on its own thread while the message thread loads presets, switches
// slots and copies them. Every change is ramped, so the output never jumps from one sample to
// the next by more than the same changes make when they fall neatly between two blocks.
namespace
{
struct LoadScenario
{
    static constexpr double rate = 48000.0;
    static constexpr int block = 32;
    static constexpr int totalSamples = (int) rate * 6;
    // Each change comes once the one before has ramped out (the longest ramp is 30 ms): what
    // is under test is the moment a state is being applied, not a change of mind mid-ramp.
    static constexpr int spacing = (int) (rate * 0.06);

    LoadScenario()
    {
        p.prepareToPlay (rate, block);
        keys = truko::listPresetKeys (p.getPresetManager().getPresetRoot());
    }

    void change (int n)
    {
        auto& presets = p.getPresetManager();
        switch (n % 5)
        {
            case 0: presets.loadPresetFile (presets.keyToFile (keys[(n / 5) % keys.size()])); break;
            case 1: p.switchToSlotB(); break;
            case 2: presets.loadPresetFile (presets.keyToFile (keys[(n / 5 + 3) % keys.size()])); break;
            case 3: p.switchToSlotA(); break;
            case 4: p.copySlot (0, 1); break;
        }
    }

    void processBlockAt (int start)
    {
        juce::AudioBuffer<float> view (recorded.getArrayOfWritePointers(), 2, start, block);
        p.processBlock (view, midi);
    }

    // Changes made between blocks, on the audio's own thread.
    void runInTurn()
    {
        for (int start = 0, n = 0; start + block <= totalSamples; start += block)
        {
            if (start > 0 && start % spacing < block)
                change (n++);
            processBlockAt (start);
            end = start + block;
        }
    }

    // The same changes made on this thread while another thread plays: they fall anywhere.
    // The audio stops at each change's due time until the change has begun, then plays on
    // while it is applied, up to half a spacing ahead: a slow load (a slow disk, a slow
    // platform) must not let the audio run off with the whole recording.
    int runAlongsideAudio()
    {
        std::atomic<int> processed { 0 }, playUntil { spacing };
        std::thread audio ([&]
        {
            for (int start = 0; start + block <= totalSamples; start += block)
            {
                while (start >= playUntil.load())
                    std::this_thread::yield();
                processBlockAt (start);
                processed = start + block;
            }
        });
        int changes = 0;
        while (processed.load() < totalSamples - 2 * spacing)
        {
            const int reached = processed.load();
            if (reached < playUntil.load())
            {
                std::this_thread::yield();
                continue;
            }
            playUntil = reached + spacing / 2;
            change (changes++);
            // Counted from the end of the change, so that every ramp has settled before the
            // next one starts.
            playUntil = processed.load() + spacing;
        }
        playUntil = totalSamples;
        audio.join();
        end = processed.load();
        return changes;
    }

    float largestStepAfterSettling() const { return largestStep (recorded, (int) rate / 10, end); }

    Processor p;
    juce::StringArray keys;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> recorded { makeSine (2, totalSamples, rate, 60.0, 0.3f) };
    int end = 0;
};
} // namespace

TEST (AudioDuringLoads, LoadsAndSlotSwitchesWhileAudioRunsNeverJump)
{
    LoadScenario inTurn, alongside;
    ASSERT_GE (inTurn.keys.size(), 5);
    inTurn.runInTurn();
    const auto changes = alongside.runAlongsideAudio();
    EXPECT_GE (changes, 20);
    EXPECT_LE (alongside.largestStepAfterSettling(), inTurn.largestStepAfterSettling() * 1.5f)
        << "after " << changes << " changes over " << alongside.end << " samples";
}
