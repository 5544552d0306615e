#include "SignalHelpers.h"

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
