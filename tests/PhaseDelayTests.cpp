/*
 * Checks the delay stage with impulses, with a short glide, and against JUCE's own linear delay
 * line. The first two tests compare with delays worked out by hand, while the last feeds the same
 * sine to both implementations and demands identical floats. Each delay is prepared with a
 * starting time in milliseconds and then processes blocks in place, keeping its history between
 * them.
 */
#include "SignalHelpers.h"

#include "engine/PhaseDelay.h"

using truko::PhaseDelay;
using namespace trukotest;

namespace
{
// Sends one unit sample through both channels in blocks of at most 128, so the echo may have to
// cross block borders. The delay keeps its history, so it should be freshly prepared.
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
    // Linear interpolation splits the impulse between its neighbours: 264.6 lies 0.6 of the way
    // from 264 to 265, so sample 264 gets 0.4 and sample 265 gets 0.6.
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
    // With the first chunk this makes 51 × 32 = 1632 samples, past the 1439 steps, so the glide
    // must have landed.
    for (int i = 0; i < 50; ++i)
        d.process (juce::dsp::AudioBlock<float> (b));
    EXPECT_FLOAT_EQ (d.getCurrentDelay(), 144.0f);
    EXPECT_FALSE (d.isRamping());
}

TEST (PhaseDelay, MatchesTheFrameworkDelayLineExactlyThroughGlidesAndStretchesAtZero)
{
    // The plain form: the framework's linear delay line, one push and one pop per sample, with
    // the delay the ramp gives each chunk (its first step), as the stage takes it.
    const float delaysMs[] = { 0.0f, 3.0f, 0.0f, 6.0f, 1.37f, 0.0f, 0.25f };

    for (double rate : { 44100.0, 96000.0 })
        for (int chunk : { 1, 32, 128, 8192 })
        {
            PhaseDelay delay;
            delay.prepare ({ rate, 8192, 2 }, 0.0f);
            juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> plain (PhaseDelay::capacity);
            plain.prepare ({ rate, 8192, 2 });
            juce::SmoothedValue<float> ramp;
            // The float 0.03f is slightly below 0.03, so 44100 Hz gives 1322 steps; a double 0.03
            // would give 1323 and break the exact comparison.
            ramp.reset ((int) std::floor (rate * (double) 0.03f));
            ramp.setCurrentAndTargetValue (0.0f);

            int position = 0;
            for (auto ms : delaysMs)
            {
                delay.setTarget (ms, rate);
                ramp.setTargetValue (juce::jlimit (0.0f, (float) PhaseDelay::maxDelayFor (rate), (float) rate * (ms * 0.001f)));
                // Each target is held for at least 50 ms, longer than the ramp, so both the glide
                // and the rest after it are compared. A chunk of 8192 covers the whole hold in one
                // pass and uses only the first step of the glide.
                for (int done = 0; done < (int) (0.05 * rate); done += chunk)
                {
                    auto input = makeSine (2, chunk, rate, 310.0, 0.7f, position);
                    position += chunk;
                    auto expected = input;
                    delay.process (juce::dsp::AudioBlock<float> (input));

                    // One step sets the delay for the whole chunk, and the skip then uses up the
                    // other chunk - 1 steps so that the ramp keeps time with the audio.
                    plain.setDelay (ramp.getNextValue());
                    if (chunk >= 2)
                        ramp.skip (chunk - 1);
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < chunk; ++i)
                        {
                            // Pushing before popping lets a delay of 0 return the sample just
                            // written.
                            plain.pushSample (ch, expected.getSample (ch, i));
                            expected.setSample (ch, i, plain.popSample (ch));
                        }

                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < chunk; ++i)
                            ASSERT_EQ (input.getSample (ch, i), expected.getSample (ch, i))
                                << rate << " Hz, chunk " << chunk << ", " << ms << " ms, sample " << i;
                }
            }
        }
}
