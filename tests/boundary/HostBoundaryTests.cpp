// Everything a host calls answers without an exception, even when the inside throws: every
// allocation a call makes is made to fail in turn, and what the call leaves behind is checked.

#include "FailingAllocator.h"
#include "TestHelpers.h"

using namespace trukotest;

namespace
{
// Runs work with its 1st, 2nd, 3rd … allocation failing, until a run completes without
// reaching the chosen one; check(fired, n) looks at what each run left. Returns how many runs
// failed an allocation.
template <typename Work, typename Check>
long forEachFailingAllocation (Work&& work, Check&& check)
{
    for (long n = 1;; ++n)
    {
        failingallocator::failAllocation (n);
        bool threw = false;
        try
        {
            work();
        }
        catch (...)
        {
            threw = true;
        }
        const auto fired = failingallocator::disarm();
        EXPECT_FALSE (threw) << "an exception left the call when allocation " << n << " failed";
        check (fired, n);
        if (! fired || threw)
            return n - 1;
    }
}

// The saved state as text. The numbers of a baseline marked not valid are placeholders that
// no reader takes, so they are left out.
juce::String stateText (const juce::MemoryBlock& m)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (m.getData(), (int) m.getSize());
    if (xml == nullptr)
        return "(none)";
    if (auto* meta = xml->getChildByName ("PRESET_META"))
        for (auto* slot : meta->getChildIterator())
            if (slot->getStringAttribute ("baselineValid") == "0")
                slot->removeAttribute ("baseline");
    return xml->toString();
}

juce::MemoryBlock saveState (Processor& p)
{
    juce::MemoryBlock m;
    p.getStateInformation (m);
    return m;
}

juce::MemoryBlock interestingState()
{
    Processor source;
    fillBothSlots (source);
    return saveState (source);
}
} // namespace

TEST (HostBoundary, ARestoreThatRunsOutOfMemoryChangesNothing)
{
    const auto target = interestingState();
    Processor p;
    p.prepareToPlay (48000.0, 256);
    setPlain (p, "trukoDrive", 2.0f);
    const auto before = saveState (p);

    const auto failures = forEachFailingAllocation (
        [&] { p.setStateInformation (target.getData(), (int) target.getSize()); },
        [&] (bool fired, long n)
        {
            // Either the whole state arrived or nothing changed.
            EXPECT_EQ (stateText (saveState (p)), stateText (fired ? before : target)) << "allocation " << n;
        });
    EXPECT_GT (failures, 50);
    EXPECT_FLOAT_EQ (getPlain (p, "globalMix"), 35.0f);
}

TEST (HostBoundary, ASaveThatRunsOutOfMemoryGivesNothingRatherThanPart)
{
    Processor p;
    const auto target = interestingState();
    p.setStateInformation (target.getData(), (int) target.getSize());

    juce::MemoryBlock saved;
    forEachFailingAllocation ([&] { p.getStateInformation (saved); },
                              [&] (bool fired, long n)
                              {
                                  if (fired)
                                      EXPECT_TRUE (saved.isEmpty() || saved == target) << "allocation " << n;
                                  else
                                      EXPECT_EQ (saved, target);
                                  EXPECT_EQ (saveState (p), target) << "allocation " << n;
                              });
}

TEST (HostBoundary, APrepareThatRunsOutOfMemoryLeavesAPlugInThatPassesAudio)
{
    Processor p;
    setPlain (p, "trukoDrive", 9.0f);
    const auto input = makeSine (2, 512, 48000.0, 220.0, 0.5f);
    const auto failures = forEachFailingAllocation ([&] { p.prepareToPlay (48000.0, 512); },
                              [&] (bool, long n)
                              {
                                  auto buffer = input;
                                  juce::MidiBuffer midi;
                                  EXPECT_NO_THROW (p.processBlock (buffer, midi));
                                  EXPECT_TRUE (allFinite (buffer)) << "allocation " << n;
                                  if (! p.isPrepared())
                                  {
                                      EXPECT_EQ (buffer.getSample (0, 100), input.getSample (0, 100)) << "allocation " << n;
                                  }
                                  p.releaseResources();
                              });
    EXPECT_GT (failures, 0);

    p.prepareToPlay (48000.0, 512);
    EXPECT_TRUE (p.isPrepared());
}

TEST (HostBoundary, AThrowingPlayHeadNeverReachesTheHost)
{
    struct ThrowingPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { throw std::runtime_error ("host fault"); }
    } playHead;

    Processor p;
    p.setPlayHead (&playHead);
    p.prepareToPlay (44100.0, 64);
    juce::MidiBuffer midi;
    for (int block = 0; block < 100; ++block)
    {
        auto buffer = makeSine (2, 64, 44100.0, 100.0, 0.5f, block * 64);
        EXPECT_NO_THROW (p.processBlock (buffer, midi));
        EXPECT_TRUE (allFinite (buffer));
    }
    p.setPlayHead (nullptr);
}

TEST (HostBoundary, ParameterTextsAnswerWithoutThrowing)
{
    Processor p;
    const juce::String unreadable ("not a value"), typed ("7.5");
    long totalFailures = 0; // conversions that only copy a name allocate nothing
    for (auto* parameter : p.getParameters())
    {
        const auto name = parameter->getName (64);
        for (float value : { 0.0f, 0.37f, 1.0f })
        {
            const auto text = parameter->getText (value, 0);
            const auto fromUnreadable = parameter->getValueForText (unreadable);
            const auto fromTyped = parameter->getValueForText (typed);

            juce::String textNow;
            float unreadableNow = -1.0f, typedNow = -1.0f;
            const auto failures = forEachFailingAllocation (
                [&]
                {
                    textNow = parameter->getText (value, 0);
                    unreadableNow = parameter->getValueForText (unreadable);
                    typedNow = parameter->getValueForText (typed);
                },
                [&] (bool, long n)
                {
                    EXPECT_TRUE (textNow == text || textNow.isEmpty()) << name << " allocation " << n;
                    EXPECT_EQ (unreadableNow, fromUnreadable) << name << " allocation " << n;
                    EXPECT_TRUE (typedNow == fromTyped || typedNow == fromUnreadable) << name << " allocation " << n;
                });
            totalFailures += failures;
        }
    }
    EXPECT_GT (totalFailures, 20);
}

TEST (HostBoundary, AnEditorThatCannotBeMadeIsNoEditor)
{
    // Only the editor's own allocation is made to fail: JUCE constructs much of its GUI inside
    // functions it declares noexcept, where a failure ends the process whatever a plug-in does.
    Processor p;
    failingallocator::failAllocation (1);
    juce::AudioProcessorEditor* editor = nullptr;
    EXPECT_NO_THROW (editor = p.createEditor());
    EXPECT_TRUE (failingallocator::disarm());
    EXPECT_EQ (editor, nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> second (p.createEditor());
    EXPECT_NE (second, nullptr);
}

TEST (HostBoundary, TheAudioPathAllocatesNothing)
{
    // The allocation trap of the real-time tests replaces Linux's C library; this one works on
    // every platform (Windows too) for what C++ allocates: the first allocation on the audio
    // path would fail, and the test would see it.
    Processor p;
    p.prepareToPlay (48000.0, 256);
    juce::MidiBuffer midi;
    juce::Random random (7);
    auto buffer = makeSine (2, 256, 48000.0, 110.0, 0.9f);
    buffer.setSample (1, 17, std::numeric_limits<float>::quiet_NaN());
    for (int block = 0; block < 400; ++block)
    {
        // Everything a host may move between blocks, moved before each one.
        for (auto* parameter : p.getParameters())
            if (random.nextInt (4) == 0)
                parameter->setValueNotifyingHost (random.nextFloat());
        failingallocator::failAllocation (1);
        p.processBlock (buffer, midi);
        EXPECT_FALSE (failingallocator::disarm()) << "block " << block;
    }
}
