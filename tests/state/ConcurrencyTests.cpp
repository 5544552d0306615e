#include "StateTestHelpers.h"

#include "state/SlotStore.h"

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
