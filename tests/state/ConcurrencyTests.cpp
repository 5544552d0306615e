#include "StateTestHelpers.h"

#include "state/SlotStore.h"
#include "state/StateClipboard.h"

using namespace trukotest;

// Host automation on its own thread while the message thread switches, copies, resets and
// restores slots. Run under ThreadSanitizer (the "thread" sanitizer build) this shows the
// words shared without a lock are atomic; in every build it shows nothing breaks.
TEST (Concurrency, AutomationWhileSlotsAreSwitchedCopiedResetAndRestored)
{
    Processor p;
    p.prepareToPlay (48000.0, 256);

    juce::MemoryBlock savedState;
    p.getStateInformation (savedState);

    std::atomic<bool> running { true };
    std::atomic<int> automationSteps { 0 };

    std::thread automation ([&] {
        const char* ids[] = { "trukoDrive", "globalMix", "hpfHz", "trukoLevel", "limiterButton" };
        const float values[] = { 6.5f, 55.0f, 200.0f, -2.0f, 2.0f };
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        int step = 0;
        while (running.load())
        {
            const auto i = (size_t) (step % 5);
            auto* param = p.parameters.getParameter (ids[i]);
            const auto value = (step / 5) % 2 == 0 ? values[i] : values[i] * 0.5f;
            param->setValueNotifyingHost (param->convertTo0to1 (value));
            buffer.clear();
            p.processBlock (buffer, midi);
            ++step;
            automationSteps = step;
        }
    });

    while (automationSteps.load() == 0)
        std::this_thread::yield();

    for (int round = 0; round < 40 || automationSteps.load() < 200; ++round)
    {
        switch (round % 6)
        {
            case 0: p.switchToSlotB(); break;
            case 1: p.copySlot (1, 0); break;
            case 2: p.switchToSlotA(); break;
            case 3: p.resetSlotToDefault (1); break;
            case 4: p.setStateInformation (savedState.getData(), (int) savedState.getSize()); break;
            case 5: truko::copySlotToClipboard (p.getSlots(), 0); truko::pasteClipboardIntoSlot (p.getSlots(), 1); break;
        }
        juce::MemoryBlock m;
        p.getStateInformation (m);
        EXPECT_GT (m.getSize(), 100u);
        p.dispatchPendingNotifications();
    }

    running = false;
    automation.join();
    EXPECT_GT (automationSteps.load(), 0);
}

namespace
{
// The drive a preset key names: every preset and state in the test below is made so that a
// slot's key says its drive ("User/Drive 3.00" holds drive 3).
float driveNamedBy (const juce::String& key) { return key.fromLastOccurrenceOf ("Drive ", false, false).getFloatValue(); }

juce::File drivePreset (Processor& p, float drive)
{
    return p.getPresetManager().userPresetFile ("Drive " + juce::String (drive, 2));
}

float driveIn (const juce::MemoryBlock& snapshot)
{
    return (float) paramValue (treeOf (snapshot), "trukoDrive");
}
} // namespace

// A host restoring saved states on a thread of its own while the message thread loads presets,
// switches and copies slots, and audio runs. Every change passes through one gate, so the
// changes never interleave: between two changes each slot's key, snapshot and baseline come
// from the same change. Under ThreadSanitizer this also shows that nothing is shared without a lock or an
// atomic.
TEST (Concurrency, RestoresFromAHostThreadNeverInterleaveWithMessageThreadChanges)
{
    Processor p;
    p.prepareToPlay (48000.0, 256);
    auto& presets = p.getPresetManager();

    // Presets whose names say their drive.
    const float drives[] = { 1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 7.0f, 8.0f, 9.0f };
    for (auto d : drives)
    {
        setPlain (p, "trukoDrive", d);
        ASSERT_TRUE (presets.saveUserPreset ("Drive " + juce::String (d, 2)).ok());
    }

    // Saved states of another instance, each slot loaded from one of those presets.
    std::vector<juce::MemoryBlock> states;
    for (int k = 0; k < 4; ++k)
    {
        Processor source;
        source.prepareToPlay (48000.0, 256);
        source.getPresetManager().loadPresetFile (drivePreset (source, drives[k]));
        source.switchToSlotB();
        source.getPresetManager().loadPresetFile (drivePreset (source, drives[7 - k]));
        if (k % 2 == 0)
            source.switchToSlotA();
        juce::MemoryBlock state;
        source.getStateInformation (state);
        states.push_back (state);
    }

    // Whole: each slot's key names the drive its state holds, the live values are the active
    // slot's, and nothing counts as modified (every baseline came with its own values). Looked
    // at between two changes, holding the gate.
    std::atomic<int> torn { 0 };
    const auto checkWhole = [&]
    {
        const truko::StateChangeGate::Change between (p.getStateGate());
        for (int slot = 0; slot < 2; ++slot)
        {
            juce::MemoryBlock snapshot;
            const auto key = p.getSlots().getSlotPresetPath (slot);
            if (! p.getSlots().getSlotState (slot, snapshot) || driveIn (snapshot) != driveNamedBy (key)
                || p.getSlots().isSlotDirty (slot))
                ++torn;
        }
        if (getPlain (p, "trukoDrive") != driveNamedBy (p.getSlots().getSlotPresetPath (p.isStateA() ? 0 : 1)))
            ++torn;
    };

    p.setStateInformation (states[0].getData(), (int) states[0].getSize());
    checkWhole();
    ASSERT_EQ (torn.load(), 0);

    std::atomic<bool> running { true };
    std::atomic<int> restores { 0 }, blocks { 0 };
    std::thread hostThread ([&] {
        for (int i = 0; running.load(); ++i)
        {
            const auto& state = states[(size_t) i % states.size()];
            p.setStateInformation (state.getData(), (int) state.getSize());
            checkWhole();
            ++restores;
        }
    });
    std::thread audioThread ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        while (running.load())
        {
            buffer.clear();
            p.processBlock (buffer, midi);
            ++blocks;
        }
    });

    for (int round = 0; round < 300 || restores.load() < 300; ++round)
    {
        switch (round % 5)
        {
            case 0: presets.loadPresetFile (drivePreset (p, drives[(size_t) round % 8])); break;
            case 1: p.isStateA() ? p.switchToSlotB() : p.switchToSlotA(); break;
            case 2: p.copySlot (p.isStateA() ? 0 : 1, p.isStateA() ? 1 : 0); break;
            case 3: presets.loadPresetFile (drivePreset (p, drives[(size_t) (round + 3) % 8])); break;
            case 4: p.copySlot (p.isStateA() ? 1 : 0, p.isStateA() ? 0 : 1); break;
        }
        checkWhole();
        p.dispatchPendingNotifications();
    }

    running = false;
    hostThread.join();
    audioThread.join();
    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (torn.load(), 0);
    checkWhole();
    EXPECT_EQ (torn.load(), 0);
}

// The audio thread's read of the parameters: whole only when no replacement of the live values
// began or ran while it read, and never waiting for one.
TEST (StateChangeGate, AReadIsWholeOnlyWhenNoReplacementTouchedIt)
{
    truko::StateChangeGate gate;
    EXPECT_TRUE (gate.readWhole ([] {}));

    // A whole replacement, begun and ended on another thread while the values were read.
    EXPECT_FALSE (gate.readWhole ([&] {
        std::thread other ([&] { const truko::StateChangeGate::Replacement replacing (gate); });
        other.join();
    }));
    EXPECT_TRUE (gate.readWhole ([] {}));

    // A replacement under way on another thread: the read is refused at once, not waited for.
    std::atomic<bool> holding { false }, release { false };
    std::thread other ([&] {
        const truko::StateChangeGate::Replacement replacing (gate);
        holding = true;
        while (! release.load())
            std::this_thread::yield();
    });
    while (! holding.load())
        std::this_thread::yield();
    EXPECT_TRUE (gate.isReplacing());
    EXPECT_FALSE (gate.readWhole ([] {}));
    release = true;
    other.join();
    EXPECT_FALSE (gate.isReplacing());
    EXPECT_TRUE (gate.readWhole ([] {}));

    // Replacements inside one another end the odd phase once, with the outermost.
    {
        const truko::StateChangeGate::Replacement outer (gate);
        {
            const truko::StateChangeGate::Replacement inner (gate);
        }
        EXPECT_TRUE (gate.isReplacing());
    }
    EXPECT_FALSE (gate.isReplacing());
}

// A host that prepares on a thread of its own and changes the oversampling with its audio there,
// while the message thread tells it the latency they ask for (the four-times-a-second watch and
// every dispatch). Under ThreadSanitizer this shows the two never share an unguarded word; in
// every build, that the latency told last is the one for the last rate and choice.
TEST (Concurrency, TheLatencyIsToldWhileAHostPreparesOnAThreadOfItsOwn)
{
    Processor p;
    std::atomic<bool> running { true };
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    std::thread host ([&] {
        auto* oversampling = p.parameters.getParameter ("oversampling");
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int step = 0; step < 300; ++step)
        {
            p.prepareToPlay (rates[step % 3], 256);
            oversampling->setValueNotifyingHost (oversampling->convertTo0to1 ((float) (step % 4)));
            buffer.clear();
            p.processBlock (buffer, midi);
            p.releaseResources();
        }
        running = false;
    });
    while (running.load())
    {
        p.dispatchPendingNotifications();
        pumpMessages (1);
    }
    host.join();
    p.dispatchPendingNotifications();

    // The last step: 96 kHz (299 % 3), "8x" (299 % 4).
    truko::OversamplingSettings::Choice last;
    last.live = 299 % 4;
    EXPECT_EQ (p.getLatencySamples(), truko::OversamplingSettings::reportedLatency (rates[299 % 3], last));
    EXPECT_GT (p.getLatencySamples(), 0);
}

// A host that answers the news of a new latency at once, in the same call, by preparing the
// plug-in again (some do): the plug-in works the latency out again inside its own report, and
// neither hangs nor loses the value.
TEST (Concurrency, AHostThatPreparesAgainInsideTheLatencyNewsDoesNotHang)
{
    Processor p;
    p.prepareToPlay (48000.0, 256);
    struct Reprepare : juce::AudioProcessorListener
    {
        explicit Reprepare (Processor& proc) : processor (proc) {}
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.latencyChanged && ++calls < 4)
                processor.prepareToPlay (48000.0, 256);
        }
        Processor& processor;
        int calls = 0;
    } host (p);
    p.addListener (&host);

    std::atomic<bool> done { false };
    std::thread watchdog ([&] {
        for (int waited = 0; ! done.load() && waited < 10000; waited += 10)
            juce::Thread::sleep (10);
        if (! done.load())
            std::abort();   // hung: fail loudly rather than hold up the suite
    });
    setPlain (p, "oversampling", 2.0f);   // "4x", on the message thread: reported at once
    done = true;
    watchdog.join();
    p.removeListener (&host);

    truko::OversamplingSettings::Choice choice;
    choice.live = 2;
    EXPECT_EQ (p.getLatencySamples(), truko::OversamplingSettings::reportedLatency (48000.0, choice));
    EXPECT_GE (host.calls, 1);
}
