/*
 * Exercises the processor from the outside, as a host and an editor would: reported properties,
 * bus layouts, preparation, change notifications, meters and transport. Tests that depend on
 * timers or posted messages call pumpMessages, because nothing is delivered until the message loop
 * runs. The audio tests call processBlock directly or through processInBlocks and inspect the
 * buffer, which is changed in place.
 */
#include "TestHelpers.h"

using namespace trukotest;

namespace
{
struct ChangeCounter : juce::ChangeListener
{
    int count = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
};
} // namespace

TEST (ProcessorShell, IdentityAndReportedProperties)
{
    Processor p;
    EXPECT_EQ (p.getName(), "TRUKO");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getBypassParameter(), nullptr);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
}

TEST (ProcessorShell, AcceptsMonoAndStereoOnlyWithMatchingInput)
{
    using CS = juce::AudioChannelSet;
    struct Case { CS in, out; bool accepted; };
    const Case cases[] = { { CS::mono(), CS::mono(), true },           { CS::stereo(), CS::stereo(), true },
                           { CS::mono(), CS::stereo(), false },        { CS::stereo(), CS::mono(), false },
                           { CS::create5point1(), CS::create5point1(), false },
                           { CS::createLCR(), CS::createLCR(), false }, { CS::disabled(), CS::stereo(), false } };
    Processor p;
    for (const auto& c : cases)
        EXPECT_EQ (p.checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST (ProcessorShell, UnpreparedProcessorOnlyZeroesNonFiniteSamples)
{
    Processor p;
    auto buffer = makeSine (2, 64, 44100.0, 440.0, 0.5f);
    buffer.setSample (0, 5, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 7, -std::numeric_limits<float>::infinity());
    // Copied before processing, with only the two bad samples changed to zero, so every other
    // sample must come back bit for bit. A NaN left in place would fail too, since NaN equals
    // nothing.
    auto expected = buffer;
    expected.setSample (0, 5, 0.0f);
    expected.setSample (1, 7, 0.0f);

    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ (buffer.getSample (ch, i), expected.getSample (ch, i));
}

TEST (ProcessorShell, InvalidSampleRateAndBlockSizePrepareFor44100And64)
{
    Processor p;
    // A rate and block size of zero must still leave the processor prepared.
    p.prepareToPlay (0.0, 0);
    EXPECT_TRUE (p.isPrepared());

    // Prepared for 44.1 kHz: the bypass ramp takes floor(44100 × 0.03f) = 1322 samples.
    setPlain (p, "wetPolarity", 1.0f);
    p.prepareToPlay (0.0, 0);
    // 4096 samples outlast the 1322-sample ramp, so nothing is still moving when the bypass is
    // switched on.
    auto settle = makeSine (2, 4096, 44100.0, 440.0, 0.5f);
    processInBlocks (p, settle, 64);

    setPlain (p, "bypassOn", 1.0f);
    auto input = makeSine (2, 1400, 44100.0, 440.0, 0.5f, 4096);
    auto output = input;
    processInBlocks (p, output, 64);
    // Counting from 0, the last of the 1322 steps falls on sample 1321. Sample 1320 must still
    // hold some processed signal, and from 1321 on the output must equal the input exactly. A ramp
    // sized for 48 kHz would still be running there.
    EXPECT_NE (output.getSample (0, 1320), input.getSample (0, 1320));
    for (int i = 1321; i < 1400; ++i)
        EXPECT_EQ (output.getSample (0, i), input.getSample (0, i)) << i;

    p.releaseResources();
    EXPECT_FALSE (p.isPrepared());
}

TEST (ProcessorShell, ManyStateNotificationsGiveOneBroadcast)
{
    Processor p;
    ChangeCounter counter;
    p.addChangeListener (&counter);
    // Delivers anything left over from construction, so that counting starts from a quiet state.
    pumpMessages (20);
    counter.count = 0;

    for (int i = 0; i < 100; ++i)
        p.notifyStateChanged (i % 2 == 0 ? 1 : 4);
    pumpMessages (50);
    EXPECT_EQ (counter.count, 1);

    // From another thread nothing is posted; the next dispatch (the editor's tick) delivers once.
    counter.count = 0;
    std::thread other ([&p] { for (int i = 0; i < 100; ++i) p.notifyStateChanged (4); });
    // Joining first ensures that all 100 calls are over before the count is checked.
    other.join();
    pumpMessages (50);
    EXPECT_EQ (counter.count, 0);
    p.dispatchPendingNotifications();
    // The first dispatch delivers synchronously and clears what was pending, so the second must
    // add nothing.
    p.dispatchPendingNotifications();
    EXPECT_EQ (counter.count, 1);

    // counter is destroyed before p, so it has to be taken off the listener list first.
    p.removeChangeListener (&counter);
}

TEST (ProcessorShell, MeterTimerStopsAfterDecayAndRestartsWithSignal)
{
    Processor p;
    p.prepareToPlay (44100.0, 512);
    pumpMessages (20);
    EXPECT_FALSE (p.isMeterTimerRunning());

    auto loud = makeSine (2, 512, 44100.0, 440.0, 0.9f);
    juce::MidiBuffer midi;
    p.processBlock (loud, midi);
    // The block itself marks the meters awake; the timer is checked only after messages have been
    // pumped.
    EXPECT_TRUE (p.areMetersAwake());
    EXPECT_GT (p.getInputMeterLevel(), 0.9f);
    pumpMessages (100);
    EXPECT_TRUE (p.isMeterTimerRunning());

    // No more blocks: the held peaks fall with a 0.15 s time constant until below 1e-5.
    const auto deadline = juce::Time::getMillisecondCounter() + 4000;
    while (p.isMeterTimerRunning() && juce::Time::getMillisecondCounter() < deadline)
        pumpMessages (50);

    EXPECT_FALSE (p.isMeterTimerRunning());
    EXPECT_FALSE (p.areMetersAwake());
    // Compared with exactly zero: a small remainder under the threshold would not pass.
    EXPECT_EQ (p.getInputMeterLevel(), 0.0f);
    EXPECT_EQ (p.getOutputMeterLevel(), 0.0f);
    EXPECT_FALSE (p.isHostTransportRunning());

    auto again = makeSine (2, 512, 44100.0, 440.0, 0.9f);
    p.processBlock (again, midi);
    pumpMessages (50);
    EXPECT_TRUE (p.isMeterTimerRunning());
}

TEST (ProcessorShell, SilenceNeverWakesTheMeters)
{
    Processor p;
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> silence (2, 256);
    silence.clear();
    juce::MidiBuffer midi;
    for (int i = 0; i < 20; ++i)
        p.processBlock (silence, midi);
    EXPECT_FALSE (p.areMetersAwake());
    EXPECT_EQ (p.getOutputMeterLevel(), 0.0f);
}

TEST (ProcessorShell, HostTransportIsPolledFromThePlayHead)
{
    // Declared before the processor, so it outlives the pointer handed to setPlayHead.
    struct FakePlayHead : juce::AudioPlayHead
    {
        bool playing = true;
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (playing);
            return info;
        }
    } head;

    Processor p;
    p.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;

    p.processBlock (buffer, midi);
    EXPECT_FALSE (p.isHostTransportRunning()); // no play head

    p.setPlayHead (&head);
    // Preparing again makes the next block poll at once instead of waiting out the interval.
    p.prepareToPlay (44100.0, 512);
    p.processBlock (buffer, midi);
    EXPECT_TRUE (p.isHostTransportRunning());

    // Polled about every 50 ms of audio (2205 samples at 44.1 kHz).
    head.playing = false;
    // Only 512 samples have passed since the last poll, so the old answer still stands. After four
    // more blocks the last one starts 2560 samples after that poll, beyond 2205, and the stop is
    // seen.
    p.processBlock (buffer, midi);
    EXPECT_TRUE (p.isHostTransportRunning());
    for (int i = 0; i < 4; ++i)
        p.processBlock (buffer, midi);
    EXPECT_FALSE (p.isHostTransportRunning());
    p.setPlayHead (nullptr);
}
