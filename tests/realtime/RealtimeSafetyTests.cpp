/*
 * Runs processBlock() and the parameter change tracking on a thread of their own and fails when
 * the calls between begin() and end() allocate, lock or enter a counted system call. The first
 * test proves that the trap itself catches such calls, so that the zero counts in the others mean
 * something. The others set parameters and fill buffers outside the trap, open it around the call
 * under test and add the counts of each call to a total, which is checked once the thread has
 * ended. begin() and end() count for the calling thread, so both have to run inside the function
 * given to onAudioThread().
 */
#include "TestHelpers.h"

#include "AudioThreadTrap.h"
#include "engine/FastMath.h"

#include <random>

using namespace trukotest;

namespace
{
// Runs a function on a fresh thread (an "audio thread": not the message thread).
template <typename Fn>
void onAudioThread (Fn&& fn)
{
    // The join comes before the return, so the function may capture the test's locals by
    // reference, and what it wrote to them can be read afterwards without a lock.
    std::thread t (std::forward<Fn> (fn));
    t.join();
}

std::string describe (const audiothreadtrap::Counts& c)
{
    return std::to_string (c.allocations) + " allocations, " + std::to_string (c.locks) + " locks, "
           + std::to_string (c.systemCalls) + " system calls; first: " + (c.first != nullptr ? c.first : "-");
}

// Adds up the counts over many blocks. The name kept is that of the earliest offending call, since
// later ones do not replace it.
void accumulate (audiothreadtrap::Counts& total, const audiothreadtrap::Counts& c)
{
    total.allocations += c.allocations;
    total.locks += c.locks;
    total.systemCalls += c.systemCalls;
    if (total.first == nullptr)
        total.first = c.first;
}

// A parameter's range in plain units, not normalised. Discrete ones are rounded to a whole step
// before they are set.
struct ParameterRange
{
    const char* id;
    float lo, hi;
    bool discrete;
};

// The ends for hpfHz and lpfHz lie at 0 and 20001, the same values the other tests here use, so
// random automation covers the whole span between them.
const ParameterRange automatable[] = {
    { "bypassOn", 0, 1, true },         { "inputGain", -30, 30, false },   { "outputGain", -30, 30, false },
    { "trukoDrive", 0, 10, false },     { "trukoSwitch", 0, 1, true },     { "trukoLevel", -24, 24, false },
    { "limiterButton", 0, 2, true },    { "channelMode", 0, 1, true },     { "hpfHz", 0, 20000, false },
    { "lpfHz", 10, 20001, false },      { "filterButton", 0, 1, true },    { "wetPolarity", 0, 1, true },
    { "msDelayForPhase", 0, 6, false }, { "globalMix", 0, 100, false }, { "autoLevel", 0, 1, true },
};
} // namespace

// Storing the vector's address here makes it observable, so the compiler may not remove the
// allocation the trap has to see. The pointer is never dereferenced: the vector is gone once the
// action returns.
std::atomic<const void*> sink { nullptr };

TEST (AudioThreadTrap, CatchesAllocationsLocksAndBlockingCalls)
{
    // The member pointer names the one counter the action has to raise.
    struct Case { const char* what; std::function<void()> action; int audiothreadtrap::Counts::*field; };
    juce::CriticalSection section;
    juce::SpinLock spin;
    std::mutex mutex;
    const Case cases[] = {
        { "new", [] { std::vector<int> v (1000, 1); sink = v.data(); }, &audiothreadtrap::Counts::allocations },
        { "juce::String", [] { juce::String s ("a longer text than any small-string buffer"); s << 42; },
          &audiothreadtrap::Counts::allocations },
        { "std::mutex", [&] { std::lock_guard<std::mutex> l (mutex); }, &audiothreadtrap::Counts::locks },
        { "CriticalSection", [&] { const juce::ScopedLock l (section); }, &audiothreadtrap::Counts::locks },
        { "Thread::yield", [] { juce::Thread::yield(); }, &audiothreadtrap::Counts::systemCalls },
        { "Thread::sleep", [] { juce::Thread::sleep (1); }, &audiothreadtrap::Counts::systemCalls },
    };

    for (const auto& c : cases)
    {
        audiothreadtrap::Counts counts;
        // The trap opens and closes on the new thread. Opened outside, it would count for the
        // test's thread and miss the action.
        onAudioThread ([&] {
            audiothreadtrap::begin();
            c.action();
            counts = audiothreadtrap::end();
        });
        // Only "more than none" is asked for, as one action may make several counted calls.
        EXPECT_GT (counts.*(c.field), 0) << c.what;
    }
}

TEST (RealtimeSafety, ProcessBlockNeverAllocatesLocksOrBlocks)
{
    // The fixed seed makes a failure repeatable. The generator runs on through the loops, so each
    // configuration gets different values.
    std::mt19937 rng (20261212);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (auto path : { truko::InstructionPath::sse2, truko::InstructionPath::avx2 })
    for (int numChannels : { 2, 1 })
    {
        if (! truko::canRun (path))
            continue;
        truko::useInstructionPath (path);
        for (int maxBlock : { 512, 64, 1 })
        {
            Processor p;
            ASSERT_TRUE (p.setBusesLayout (layoutFor (numChannels)));

            const double rates[] = { 44100.0, 48000.0, 96000.0, 8000.0, 192000.0 };
            // The block size picks the rate: 512 % 5 = 2 gives 96000, 64 % 5 = 4 gives 192000, and
            // 1 gives 48000.
            const auto rate = rates[(size_t) (maxBlock % 5)];
            p.setRateAndBufferSizeDetails (rate, maxBlock);
            p.prepareToPlay (rate, maxBlock);

            // The sizes go past what prepareToPlay() was told: with a maximum of 1, blocks of up
            // to 4096 still arrive and must not make the processor allocate.
            const int blockSizes[] = { 1, 2, 17, 32, 64, 127, 128, 129, 333, 512, 4096 };
            juce::AudioBuffer<float> buffer (numChannels, 4096);
            juce::MidiBuffer midi;
            audiothreadtrap::Counts total;
            int phase = 0;

            onAudioThread ([&] {
                for (int block = 0; block < 600; ++block)
                {
                    // Automation between blocks: every few blocks a parameter jumps somewhere new,
                    // and the float parameters move a little every block.
                    for (const auto& r : automatable)
                    {
                        auto* param = p.parameters.getParameter (r.id);
                        // Every parameter jumps on blocks 0, 7, 14 and so on; the continuous ones
                        // move on even blocks as well. On blocks 1, 3 and 5 nothing changes.
                        if (block % 7 == 0 || (! r.discrete && block % 2 == 0))
                        {
                            // For limiterButton (0 to 2) a draw of 0.8 gives 1.6 and is rounded to
                            // 2.
                            const auto plain = r.lo + unit (rng) * (r.hi - r.lo);
                            param->setValueNotifyingHost (param->convertTo0to1 (r.discrete ? std::round (plain) : plain));
                        }
                    }

                    const auto n = blockSizes[(size_t) block % std::size (blockSizes)];
                    // The last argument keeps the memory allocated for 4096 samples, so a change
                    // of size only changes the length in use.
                    buffer.setSize (numChannels, n, false, false, true);
                    for (int ch = 0; ch < numChannels; ++ch)
                        for (int i = 0; i < n; ++i)
                            buffer.setSample (ch, i, (block % 50 < 40) ? 0.9f * std::sin (0.05f * (float) (phase + i)) : 0.0f);
                    // A NaN goes into the middle of the first channel. The last one falls on block
                    // 598, just before the final block, which is 127 samples of silence.
                    if (block % 13 == 0)
                        buffer.setSample (0, n / 2, std::numeric_limits<float>::quiet_NaN());
                    phase += n;

                    // Only processBlock() is measured; the parameter changes and the signal above
                    // are the test's own work.
                    audiothreadtrap::begin();
                    p.processBlock (buffer, midi);
                    accumulate (total, audiothreadtrap::end());
                }
            });

            EXPECT_TRUE (total.clean()) << truko::nameOf (path) << ", " << numChannels << " channels, max block " << maxBlock
                                        << ": " << describe (total);
            // The buffer still holds the last block, so a NaN kept in the processor's state from
            // the block before would show here.
            EXPECT_TRUE (allFinite (buffer));
        }
    }
    // The chosen path outlives the processors, so the best one is put back for the tests that
    // follow.
    truko::useInstructionPath (truko::bestInstructionPath());
}

TEST (RealtimeSafety, EverySettingCombinationOfTheSwitchesIsSafe)
{
    Processor p;
    p.setRateAndBufferSizeDetails (48000.0, 256);
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    audiothreadtrap::Counts total;

    const char* switches[] = { "trukoSwitch", "limiterButton", "channelMode", "filterButton", "wetPolarity", "bypassOn", "autoLevel" };
    // The number of positions of each switch, in the order of the names above. Their product, 192,
    // is the loop's limit below and has to change with them.
    const int counts[] = { 2, 3, 2, 2, 2, 2, 2 };

    onAudioThread ([&] {
        for (int combination = 0; combination < 2 * 3 * 2 * 2 * 2 * 2 * 2; ++combination)
        {
            // Reads the combination as a number with mixed bases, one digit per switch.
            // Combination 5 gives 5 % 2 = 1 for trukoSwitch, then 2 % 3 = 2 for limiterButton, and
            // 0 for the rest.
            int rest = combination;
            for (size_t s = 0; s < std::size (switches); ++s)
            {
                auto* param = p.parameters.getParameter (switches[s]);
                param->setValueNotifyingHost (param->convertTo0to1 ((float) (rest % counts[s])));
                rest /= counts[s];
            }
            auto* hpf = p.parameters.getParameter ("hpfHz");
            auto* lpf = p.parameters.getParameter ("lpfHz");
            hpf->setValueNotifyingHost (hpf->convertTo0to1 (combination % 2 == 0 ? 0.0f : 150.0f));
            lpf->setValueNotifyingHost (lpf->convertTo0to1 (combination % 4 < 2 ? 20001.0f : 5000.0f));

            // Twelve blocks of 256 samples give each combination 64 ms of audio, so the blocks
            // after the change are measured too.
            for (int block = 0; block < 12; ++block)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample (ch, i, std::sin (0.01f * (float) (i + 256 * block)));

                audiothreadtrap::begin();
                p.processBlock (buffer, midi);
                accumulate (total, audiothreadtrap::end());
            }
        }
    });

    EXPECT_TRUE (total.clean()) << describe (total);
}

TEST (RealtimeSafety, ChangeTrackingDuringAutomationAllocatesNothing)
{
    Processor p;
    p.prepareToPlay (48000.0, 256);
    auto& slots = p.getSlots();
    audiothreadtrap::Counts total;
    bool becameDirty = false;

    onAudioThread ([&] {
        const std::pair<const char*, float> moves[] = { { "trukoDrive", 7.3f }, { "hpfHz", 250.0f }, { "lpfHz", 20001.0f },
                                                        { "globalMix", 42.0f }, { "trukoSwitch", 1.0f },
                                                        { "msDelayForPhase", 1.25f }, { "inputGain", -3.5f } };
        for (int round = 0; round < 50; ++round)
            for (auto [id, value] : moves)
            {
                const juce::String parameterId (id); // made outside the trap, as the host's listener call has it
                // Odd rounds send half the value, 7.3 and then 3.65 for the drive, so each round
                // brings a real change.
                const auto v = round % 2 == 0 ? value : value * 0.5f;
                audiothreadtrap::begin();
                slots.tracking().trackParameterChange (parameterId, v);
                accumulate (total, audiothreadtrap::end());
            }
        // Shows that the tracking did its work: a call that ignored the changes would also count
        // nothing.
        becameDirty = slots.isSlotDirty (0);
    });

    EXPECT_TRUE (total.clean()) << describe (total);
    EXPECT_TRUE (becameDirty);
}

TEST (RealtimeSafety, EveryOversamplingChoiceAndSwitchingBetweenThemIsSafe)
{
    for (const bool offline : { false, true })
    {
        Processor p;
        // Set before prepareToPlay(), so that the processor is prepared for the mode it will run
        // in.
        p.setNonRealtime (offline);
        p.setRateAndBufferSizeDetails (44100.0, 512);
        p.prepareToPlay (44100.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        audiothreadtrap::Counts total;
        const int blockSizes[] = { 512, 1, 37, 128, 300 };

        onAudioThread ([&] {
            auto* live = p.parameters.getParameter ("oversampling");
            auto* render = p.parameters.getParameter ("renderOversampling");
            auto* drive = p.parameters.getParameter ("trukoDrive");
            auto* voicing = p.parameters.getParameter ("trukoSwitch");
            auto* autoLevel = p.parameters.getParameter ("autoLevel");
            for (int step = 0; step < 4 * 5 * 2; ++step)
            {
                // Every live and render choice, both voicings, switched while audio runs, with
                // the drive moving (so the kernels take a value per sample), and Auto Level
                // coming and going behind the oversampled pedal.
                live->setValueNotifyingHost (live->convertTo0to1 ((float) (step % 4)));
                // The three choices are digits of the step number. Step 27 gives live 3, render
                // (27 / 4) % 5 = 1 and voicing 1; the 40 steps pass through each combination once.
                render->setValueNotifyingHost (render->convertTo0to1 ((float) ((step / 4) % 5)));
                voicing->setValueNotifyingHost (voicing->convertTo0to1 ((float) ((step / 20) % 2)));
                autoLevel->setValueNotifyingHost ((step / 3) % 2 == 0 ? 1.0f : 0.0f);
                for (int block = 0; block < 12; ++block)
                {
                    // Alternates between 3 and 9, so that the drive is on its way to a new value
                    // in each block.
                    drive->setValueNotifyingHost (drive->convertTo0to1 (block % 2 == 0 ? 3.0f : 9.0f));
                    const auto n = blockSizes[(size_t) block % std::size (blockSizes)];
                    buffer.setSize (2, n, false, false, true);
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < n; ++i)
                            buffer.setSample (ch, i, 0.8f * std::sin (0.07f * (float) (i + 512 * block)));

                    audiothreadtrap::begin();
                    p.processBlock (buffer, midi);
                    accumulate (total, audiothreadtrap::end());
                }
            }
        });

        EXPECT_TRUE (total.clean()) << (offline ? "offline: " : "live: ") << describe (total);
        EXPECT_TRUE (allFinite (buffer));
    }
}
