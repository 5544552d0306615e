/*
 * Feeds sines, clicks and noise through the output limiter and checks the ceiling, the release
 * time, the linking of channels and the fades between settings. A limiter is prepared, given its
 * targets and then fed blocks that it changes in place; its gains and ramps carry over from block
 * to block, so several tests play one signal to set up the state for the next. The last test
 * compares it, sample by sample, with a slow model that recomputes every gain and ramp for each
 * sample.
 */
#include "SignalHelpers.h"

#include "engine/OutputLimiter.h"

using truko::OutputLimiter;

namespace
{
// Channel mode 0 links the two channels and 1 limits each by itself. The channel count goes to
// setTargets alone; prepare gets room for two channels whatever it is.
void prepareLimiter (OutputLimiter& lim, double rate, OutputLimiter::Mode mode, int channelMode, int channels = 2)
{
    lim.prepare ({ rate, 512, 2 }, mode, truko::ChannelMode (channelMode));
    lim.setTargets (mode, truko::ChannelMode (channelMode), channels, rate);
}

// Cuts the buffer into chunks, the last one shorter if need be: 1100 samples give eight of 128 and
// one of 76. isActive() is asked again before each chunk, so a limiter that fades out partway gets
// skip() from then on, which is told the length but leaves the samples alone.
void run (OutputLimiter& lim, juce::AudioBuffer<float>& b, int chunk = 128)
{
    for (int start = 0; start < b.getNumSamples(); start += chunk)
    {
        const auto n = std::min (chunk, b.getNumSamples() - start);
        auto block = juce::dsp::AudioBlock<float> (b).getSubBlock ((size_t) start, (size_t) n);
        if (lim.isActive())
            lim.process (block);
        else
            lim.skip (n);
    }
}
} // namespace

TEST (OutputLimiter, FullScaleSineComesOutAtTheCeiling)
{
    OutputLimiter lim;
    prepareLimiter (lim, 48000.0, OutputLimiter::safe, 0);
    auto b = trukotest::makeSine (2, 48000, 48000.0, 997.0, 1.0f);
    run (lim, b);
    EXPECT_NEAR (b.getMagnitude (24000, 24000), OutputLimiter::ceiling(), 1.0e-6f);
    EXPECT_LE (b.getMagnitude (0, 48000), OutputLimiter::clipLevel());

    // Below the ceiling the signal passes unchanged once the gain is back at 1.
    auto quiet = trukotest::makeSine (2, 96000, 48000.0, 997.0, 0.5f);
    // run overwrites its buffer, so the input is copied first. The comparison starts at sample
    // 90000, which is 1.875 s or 12.5 time constants of 0.15 s after the loud sine.
    const auto original = quiet;
    run (lim, quiet);
    for (int i = 90000; i < 96000; ++i)
        ASSERT_NEAR (quiet.getSample (0, i), original.getSample (0, i), 1.0e-6f);
}

TEST (OutputLimiter, ClickDropsTheGainAtOnceAndRecoversWithTheModesTimeConstant)
{
    struct Case { OutputLimiter::Mode mode; float seconds; float click; };
    // A full-scale click shows the instant attack; a +12 dB click leaves a reduction large
    // enough for single precision to show the release curve.
    for (auto c : { Case { OutputLimiter::safe, 0.15f, 1.0f }, Case { OutputLimiter::aggro, 0.01f, 1.0f },
                    Case { OutputLimiter::safe, 0.15f, 4.0f }, Case { OutputLimiter::aggro, 0.01f, 4.0f } })
    {
        const double rate = 44100.0;
        OutputLimiter lim;
        prepareLimiter (lim, rate, c.mode, 0);

        juce::AudioBuffer<float> b (2, 1);
        b.setSample (0, 0, c.click);
        b.setSample (1, 0, c.click);
        run (lim, b);
        // The click buffer is one sample long, so no release step has followed yet and the gain is
        // still exactly what brings the click down to the ceiling.
        const auto dropped = OutputLimiter::ceiling() / c.click;
        EXPECT_FLOAT_EQ (lim.getLinkedGain(), dropped);

        const auto n = (int) std::round (c.seconds * rate);
        juce::AudioBuffer<float> silence (2, n);
        silence.clear();
        run (lim, silence);
        // One time constant: the remaining reduction has fallen to 1/e.
        const auto remaining = (1.0f - lim.getLinkedGain()) / (1.0f - dropped);
        // The reduction left is measured as a share of the first one, so both click sizes should
        // give about 0.368. The small click gets the wider tolerance because its reduction is so
        // slight that rounding weighs more.
        EXPECT_NEAR (remaining, std::exp (-1.0f), c.click > 1.0f ? 1.0e-3f : 0.05f) << (int) c.mode << " " << c.click;

        // And it does get all the way back to 1.
        juce::AudioBuffer<float> more (2, (int) (20.0f * c.seconds * (float) rate));
        more.clear();
        run (lim, more);
        // Equality is exact because a release in single precision could stall just short of 1.
        // Twenty time constants leave about 2e-9 of the reduction, less than a float can show next
        // to 1.
        EXPECT_EQ (lim.getLinkedGain(), 1.0f);
    }
}

TEST (OutputLimiter, LinkedReducesBothChannelsDualMonoOnlyTheLoudOne)
{
    struct Case { int channelMode; bool rightReduced; };
    for (auto c : { Case { 0, true }, Case { 1, false } })
    {
        OutputLimiter lim;
        prepareLimiter (lim, 48000.0, OutputLimiter::safe, c.channelMode);
        // Only the left channel needs reducing. Linked, its gain of ceiling / 2 also applies to
        // the right sample of 0.5; in dual mono the right channel stays under the ceiling and
        // keeps its gain of 1.
        juce::AudioBuffer<float> b (2, 2);
        b.setSample (0, 0, 2.0f);
        b.setSample (1, 0, 0.5f);
        b.setSample (0, 1, 0.0f);
        b.setSample (1, 1, 0.5f);
        run (lim, b);

        EXPECT_NEAR (b.getSample (0, 0), OutputLimiter::ceiling(), 1.0e-6f);
        if (c.rightReduced)
            EXPECT_NEAR (b.getSample (1, 0), 0.5f * OutputLimiter::ceiling() / 2.0f, 1.0e-6f);
        else
            EXPECT_FLOAT_EQ (b.getSample (1, 0), 0.5f);
    }
}

TEST (OutputLimiter, ChannelModeSwitchCarriesTheGainsOverAndCrossfades)
{
    OutputLimiter lim;
    prepareLimiter (lim, 48000.0, OutputLimiter::aggro, 0);
    juce::AudioBuffer<float> loud (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        loud.setSample (0, i, 4.0f);
        loud.setSample (1, i, 0.1f);
    }
    run (lim, loud);
    // The right channel's 0.1 would need no reduction by itself, so finding this gain on the right
    // after the switch shows that it was copied from the linked one.
    const auto linked = lim.getLinkedGain();

    lim.setTargets (OutputLimiter::aggro, truko::ChannelMode::dualMono, 2, 48000.0);
    EXPECT_FLOAT_EQ (lim.getLeftGain(), linked);
    EXPECT_FLOAT_EQ (lim.getRightGain(), linked);
    EXPECT_TRUE (lim.isRamping());

    // No jump: the first sample after the switch is (nearly) where linked processing left it.
    juce::AudioBuffer<float> next (2, 1);
    next.setSample (0, 0, 0.1f);
    next.setSample (1, 0, 0.1f);
    run (lim, next);
    // With a time constant of 480 samples, one sample of release closes about 1/480 of the gap to
    // 1. That moves the output by about 0.0002 at most, well within the tolerance.
    EXPECT_NEAR (next.getSample (1, 0), 0.1f * linked, 1.0e-3f);

    lim.setTargets (OutputLimiter::aggro, truko::ChannelMode::stereo, 2, 48000.0);
    EXPECT_FLOAT_EQ (lim.getLinkedGain(), std::min (lim.getLeftGain(), lim.getRightGain()));

    // Mono blocks ignore the channel mode.
    lim.setTargets (OutputLimiter::aggro, truko::ChannelMode::dualMono, 1, 48000.0);
    // 2048 samples outlast a 23 ms crossfade, which takes 1104 samples at 48 kHz, so the ramp has
    // to be over by the last check.
    juce::AudioBuffer<float> mono (1, 2048);
    for (int i = 0; i < 2048; ++i)
        mono.setSample (0, i, 3.0f * std::sin (0.01f * (float) i));
    run (lim, mono);
    EXPECT_LE (mono.getMagnitude (0, 2048), OutputLimiter::clipLevel());
    EXPECT_FALSE (lim.isRamping());
}

TEST (OutputLimiter, NeverAboveTheClipLevelAndTransparentWhenOff)
{
    OutputLimiter lim;
    prepareLimiter (lim, 44100.0, OutputLimiter::aggro, 1);
    juce::Random r (5);
    juce::AudioBuffer<float> b (2, 44100);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 44100; ++i)
            b.setSample (ch, i, 20.0f * (r.nextFloat() - 0.5f));
    run (lim, b);
    EXPECT_LE (b.getMagnitude (0, 44100), OutputLimiter::clipLevel());

    // Off: after 23 ms the signal passes untouched and the gains rest at 1.
    lim.setTargets (OutputLimiter::off, truko::ChannelMode::dualMono, 2, 44100.0);
    // The fade takes 1014 samples at 44.1 kHz, so 1100 of silence cover it. A shorter buffer would
    // leave the limiter active, and the exact comparison below would fail.
    juce::AudioBuffer<float> settle (2, 1100);
    settle.clear();
    run (lim, settle);
    EXPECT_FALSE (lim.isActive());
    auto loud = trukotest::makeSine (2, 1024, 44100.0, 300.0, 3.0f);
    const auto original = loud;
    run (lim, loud);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (loud.getSample (0, i), original.getSample (0, i));
    EXPECT_EQ (lim.getLinkedGain(), 1.0f);
    EXPECT_EQ (lim.getLeftGain(), 1.0f);
}

namespace
{
// The limiter written out plainly from its description: every gain updated every sample.
struct PlainLimiter
{
    float C = OutputLimiter::ceiling(), K = OutputLimiter::clipLevel();
    float linked = 1, left = 1, right = 1;
    bool dualActive;
    // en blends from the input (0) to the limited signal (1), rel glides between release
    // coefficients, and dm blends from the linked result (0) to the separate ones (1).
    juce::SmoothedValue<float> en, rel, dm;

    PlainLimiter (double rate, int mode, int channelMode)
    {
        // 0.023f is slightly above 0.023, so 48000 gives just over 1104 and floor keeps 1104. The
        // ramps must have the limiter's own length for the outputs to match.
        const auto steps = (int) std::floor (rate * (double) 0.023f);
        dualActive = channelMode == 1;
        for (auto* r : { &en, &rel, &dm })
            r->reset (steps);
        en.setCurrentAndTargetValue (mode != 0 ? 1.0f : 0.0f);
        rel.setCurrentAndTargetValue (OutputLimiter::releaseCoefficient (OutputLimiter::Mode (mode), rate));
        dm.setCurrentAndTargetValue (dualActive ? 1.0f : 0.0f);
    }

    void setTargets (int mode, int channelMode, double rate)
    {
        // Setting a target that is already set leaves a running ramp alone, so this can be called
        // before every block.
        en.setTargetValue (mode != 0 ? 1.0f : 0.0f);
        rel.setTargetValue (OutputLimiter::releaseCoefficient (OutputLimiter::Mode (mode), rate));
        const bool dual = channelMode == 1;
        // Gains are carried over only when the mode really changes. Going dual, both channels
        // start from the linked gain; going back, the lower of the two is taken, so neither
        // channel gets louder at the switch.
        if (dual != dualActive)
        {
            if (dual) left = right = linked;
            else linked = std::min (left, right);
            dualActive = dual;
        }
        dm.setTargetValue (dual ? 1.0f : 0.0f);
    }

    // Falls at once, rises slowly. A peak of twice C gives 0.5 immediately; in the silence after
    // it, with r = 0.9, the next gain is 0.1 * 1 + 0.9 * 0.5 = 0.55.
    static float gain (float peak, float prev, float r, float C)
    {
        const auto t = peak > C ? C / peak : 1.0f;
        if (t < prev) return t;
        const auto g = (1.0f - r) * t + r * prev;
        // Near the target a step can round away to nothing. The gain then jumps to the target
        // instead of staying just below it for good.
        return (g == prev && prev < t) ? t : g;
    }

    void process (juce::AudioBuffer<float>& b, int start, int n)
    {
        for (int i = start; i < start + n; ++i)
        {
            // Each ramp advances exactly once per sample. dm is summed from small steps and may
            // end slightly outside 0 to 1, so it is clamped before it serves as a weight.
            const auto e = en.getNextValue(), r = rel.getNextValue(), m = juce::jlimit (0.0f, 1.0f, dm.getNextValue());
            const auto L = b.getSample (0, i), R = b.getSample (1, i);
            linked = gain (std::max (std::abs (L), std::abs (R)), linked, r, C);
            left = gain (std::abs (L), left, r, C);
            right = gain (std::abs (R), right, r, C);
            const auto aL = juce::jlimit (-K, K, linked * L), aR = juce::jlimit (-K, K, linked * R);
            const auto bL = juce::jlimit (-K, K, left * L), bR = juce::jlimit (-K, K, right * R);
            // The results are compared with ==, so rearranging this sum, even into an equal
            // formula, can change the last bit and fail the test.
            b.setSample (0, i, L + e * ((1.0f - m) * aL + m * bL - L));
            b.setSample (1, i, R + e * ((1.0f - m) * aR + m * bR - R));
        }
    }
};
} // namespace

TEST (OutputLimiter, MatchesThePlainFormSampleForSampleThroughModeChanges)
{
    struct Step { int chunks; int mode; int channelMode; };
    // The step of 3 chunks lasts 384 samples, less than the 1104 of a crossfade, so the next
    // switch arrives while the fade is still under way.
    const Step script[] = { { 40, 1, 0 }, { 30, 1, 1 }, { 12, 2, 1 }, { 50, 2, 0 }, { 3, 1, 1 }, { 40, 1, 0 } };
    const double rate = 48000.0;

    OutputLimiter lim;
    lim.prepare ({ rate, 512, 2 }, OutputLimiter::safe, truko::ChannelMode::stereo);
    PlainLimiter plain (rate, 1, 0);

    juce::Random random (11);
    int position = 0;
    for (const auto& step : script)
        for (int c = 0; c < step.chunks; ++c)
        {
            juce::AudioBuffer<float> b (2, 128);
            for (int i = 0; i < 128; ++i)
            {
                // The level changes every 3000 samples between 2.5 and 0.4, which makes both forms
                // go through attacks and long releases.
                const auto burst = ((position + i) / 3000) % 2 == 0 ? 2.5f : 0.4f;
                b.setSample (0, i, burst * std::sin (0.03f * (float) (position + i)));
                b.setSample (1, i, 0.7f * burst * std::sin (0.047f * (float) (position + i)) + 0.05f * random.nextFloat());
            }
            position += 128;
            auto expected = b;

            // Both get their targets before every chunk, changed or not. No step turns the limiter
            // off, so process can be called directly.
            lim.setTargets (OutputLimiter::Mode (step.mode), truko::ChannelMode (step.channelMode), 2, rate);
            plain.setTargets (step.mode, step.channelMode, rate);
            ASSERT_TRUE (lim.isActive());
            lim.process (juce::dsp::AudioBlock<float> (b));
            plain.process (expected, 0, 128);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 128; ++i)
                    ASSERT_EQ (b.getSample (ch, i), expected.getSample (ch, i)) << "sample " << position - 128 + i;
        }
}
