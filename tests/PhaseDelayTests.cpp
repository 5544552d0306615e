#include "TestHelpers.h"

#include "engine/PhaseDelay.h"

using truko::PhaseDelay;
using namespace trukotest;

namespace
{
juce::AudioBuffer<float> impulseResponse (PhaseDelay& delay, int length)
{
    juce::AudioBuffer<float> b (2, length);
    b.clear();
    b.setSample (0, 0, 1.0f);
    b.setSample (1, 0, 1.0f);
    for (int start = 0; start < length; start += 128)
        delay.process (juce::dsp::AudioBlock<float> (b).getSubBlock ((size_t) start, (size_t) std::min (128, length - start)));
    return b;
}
} // namespace

TEST (PhaseDelay, SixMillisecondsIsAFractionalDelayAt44100AndTheMaximumAt48000)
{
    EXPECT_EQ (PhaseDelay::maxDelayFor (44100.0), 265);
    EXPECT_EQ (PhaseDelay::maxDelayFor (48000.0), 288);
    EXPECT_EQ (PhaseDelay::maxDelayFor (192000.0), 1152);

    PhaseDelay at44;
    at44.prepare ({ 44100.0, 512, 2 }, 6.0f);
    const auto r44 = impulseResponse (at44, 512);
    EXPECT_NEAR (r44.getSample (0, 264), 0.4f, 1.0e-4f); // 264.6 samples
    EXPECT_NEAR (r44.getSample (0, 265), 0.6f, 1.0e-4f);
    EXPECT_NEAR (r44.getMagnitude (0, 0, 264), 0.0f, 1.0e-7f);

    PhaseDelay at48;
    at48.prepare ({ 48000.0, 512, 2 }, 6.0f);
    const auto r48 = impulseResponse (at48, 512);
    EXPECT_FLOAT_EQ (r48.getSample (1, 288), 1.0f);

    PhaseDelay none;
    none.prepare ({ 48000.0, 512, 2 }, 0.0f);
    EXPECT_FLOAT_EQ (impulseResponse (none, 64).getSample (0, 0), 1.0f);
}

TEST (PhaseDelay, ChangesGlideOverThirtyMillisecondsOneChunkAtATime)
{
    PhaseDelay d;
    d.prepare ({ 48000.0, 512, 2 }, 0.0f);
    d.setTarget (3.0f, 48000.0);
    EXPECT_TRUE (d.isRamping());

    juce::AudioBuffer<float> b (2, 32);
    b.clear();
    d.process (juce::dsp::AudioBlock<float> (b));
    // 1439 steps to 144 samples; the first chunk uses the value after one step.
    EXPECT_NEAR (d.getCurrentDelay(), 144.0f * 32.0f / 1439.0f, 1.0e-3f);
    for (int i = 0; i < 50; ++i)
        d.process (juce::dsp::AudioBlock<float> (b));
    EXPECT_FLOAT_EQ (d.getCurrentDelay(), 144.0f);
    EXPECT_FALSE (d.isRamping());
}

TEST (PhaseDelay, HalfMixWithOneMillisecondMakesACombFilter)
{
    // TRUKONE at drive 0 is a gentle, linear equaliser: the comb comes from the delay alone.
    auto levelAt = [] (float delayMs, double frequency)
    {
        Processor p;
        setPlain (p, "trukoSwitch", 1.0f);
        setPlain (p, "trukoDrive", 0.0f);
        setPlain (p, "globalMix", 50.0f);
        setPlain (p, "msDelayForPhase", delayMs);
        p.setRateAndBufferSizeDetails (48000.0, 512);
        p.prepareToPlay (48000.0, 512);
        auto b = makeSine (2, 48000, 48000.0, frequency, 0.25f);
        processInBlocks (p, b, 512);
        return b.getRMSLevel (0, 24000, 24000);
    };

    // 1 ms is half a period at 500 Hz (cancellation) and a whole one at 1 kHz (reinforcement).
    EXPECT_LT (levelAt (1.0f, 500.0) * 4.0f, levelAt (1.0f, 1000.0));
    EXPECT_NEAR (levelAt (0.0f, 500.0), levelAt (0.0f, 1000.0), 0.05f);
}
