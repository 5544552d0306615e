/*
 * Tests the filters with repeatable noise, from one filter core up to the whole section. Most
 * section tests follow one order: prepare with starting cutoffs, set targets, then let each chunk
 * advance the ramps before it is filtered. Expected values come from counting ramp steps by hand,
 * while the exact comparisons run a plainly written reference beside the real code on the same
 * input. Throughout, 0 Hz means an off high-pass and 20001 Hz an off low-pass.
 */
#include "SignalHelpers.h"

#include "engine/FilterSection.h"

using truko::FilterSection;

namespace
{
juce::dsp::ProcessSpec specFor (double rate) { return { rate, 512, 2 }; }

// The same seed gives the same samples, in the range -1 to 1. The buffer has two channels whatever
// the test needs; a mono test shrinks it afterwards.
juce::AudioBuffer<float> noise (int samples, int seed = 1)
{
    juce::Random r (seed);
    juce::AudioBuffer<float> b (2, samples);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, 2.0f * r.nextFloat() - 1.0f);
    return b;
}

// Runs chunks through the pre pair the way the signal chain does; returns the enables seen.
std::vector<float> runChunks (FilterSection& f, juce::AudioBuffer<float>& b, int chunk, bool lowPass = false)
{
    std::vector<float> enables;
    for (int start = 0; start < b.getNumSamples(); start += chunk)
    {
        const auto n = std::min (chunk, b.getNumSamples() - start);
        // Must come before the enable is read: it moves the ramps, and the value read afterwards
        // is the one this chunk is filtered with. The last chunk may be shorter than the rest.
        f.beginChunk (n, false, false);
        enables.push_back (lowPass ? f.getLpfEnable() : f.getHpfEnable());
        f.processPre (juce::dsp::AudioBlock<float> (b).getSubBlock ((size_t) start, (size_t) n));
    }
    return enables;
}
} // namespace

TEST (TptFilter, MatchesTheFrameworkStateVariableFilterExactly)
{
    for (auto type : { juce::dsp::StateVariableTPTFilterType::highpass, juce::dsp::StateVariableTPTFilterType::lowpass })
        for (float cutoff : { 20.0f, 440.0f, 9000.0f })
        {
            juce::dsp::StateVariableTPTFilter<float> reference;
            reference.prepare (specFor (44100.0));
            reference.setType (type);
            reference.setResonance (0.707f);
            reference.setCutoffFrequency (cutoff);

            truko::TptFilter ours;
            ours.prepare (44100.0, type == juce::dsp::StateVariableTPTFilterType::highpass ? truko::TptFilter::Type::highpass
                                                                                           : truko::TptFilter::Type::lowpass,
                          0.707f);
            ours.setCutoffFrequency (cutoff);

            auto b = noise (2048);
            // Channels alternate within each sample, so state leaking from one channel to the
            // other would show up as a mismatch.
            for (int i = 0; i < 2048; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_EQ (ours.processSample (ch, b.getSample (ch, i)), reference.processSample (ch, b.getSample (ch, i)));
        }
}

TEST (FilterSection, OffFiltersPassTheSignalUnchanged)
{
    FilterSection f;
    f.prepare (specFor (48000.0), 0.0f, 20001.0f);
    f.setTargets (0.0f, 20001.0f, 48000.0);
    auto b = noise (4096);
    const auto original = b;
    runChunks (f, b, 128);
    // Compared bit for bit: an off filter may not even add rounding.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (b.getSample (ch, i), original.getSample (ch, i));
}

TEST (FilterSection, EnableFadesTakeFortyAndTwentyMillisecondsInChunkSteps)
{
    struct Case { bool lowPass; float hpf, lpf; int steps; };
    // 40 ms at 48 kHz: 1920 steps; 20 ms: 960 steps.
    for (auto c : { Case { false, 500.0f, 20001.0f, 1920 }, Case { true, 0.0f, 500.0f, 960 } })
    {
        FilterSection f;
        f.prepare (specFor (48000.0), 0.0f, 20001.0f);
        f.setTargets (c.hpf, c.lpf, 48000.0);
        ASSERT_TRUE (f.isRamping());

        // 100 chunks of 32, enough to outlast the longer fade of 1920 steps.
        auto b = noise (3200);
        const auto enables = runChunks (f, b, 32, c.lowPass);

        // Each chunk uses the value after its first step; the ramp moves 32 steps per chunk.
        EXPECT_NEAR (enables[0], 1.0f / (float) c.steps, 1.0e-6f);
        EXPECT_NEAR (enables[1], 33.0f / (float) c.steps, 1.0e-5f);
        // Chunk k, counted from 0, sees step 32k + 1: chunk 59 is at 1889 of 1920 and chunk 60 is
        // the first at full, hence 1920 / 32. If 1.0 were never reached, the distance would be the
        // chunk count, 100, and the check would fail.
        const auto firstFull = (size_t) std::distance (enables.begin(), std::find (enables.begin(), enables.end(), 1.0f));
        EXPECT_EQ (firstFull, (size_t) (c.steps / 32)) << c.steps;
    }
}

TEST (FilterSection, LowPassNeverExceedsNearlyHalfTheSampleRate)
{
    struct Case { double rate; float lpf; float expected; };
    // The limit is 0.49 × the rate: 32000 gives 15680 and 8000 gives 3920, both below the request.
    // 44100 gives 21609, above 20000, so that request stays as it is.
    for (auto c : { Case { 32000.0, 20000.0f, 15680.0f }, Case { 44100.0, 20000.0f, 20000.0f },
                    Case { 8000.0, 5000.0f, 3920.0f } })
    {
        FilterSection f;
        f.prepare (specFor (c.rate), 0.0f, c.lpf);
        // Read straight after prepare, so the limit has to hold for the starting cutoff and not
        // only for later targets.
        EXPECT_FLOAT_EQ (f.getLpfCutoff (false), c.expected) << c.rate;
    }
}

TEST (FilterSection, HighPassAtLowSampleRatesStaysAUsableFilter)
{
    // Our choice: the high-pass cutoff is limited like the low-pass, to 0.49 × the rate.
    FilterSection f;
    f.prepare (specFor (8000.0), 20000.0f, 20001.0f);
    EXPECT_FLOAT_EQ (f.getHpfCutoff (false), 3920.0f);

    auto b = noise (8000);
    runChunks (f, b, 128);
    EXPECT_TRUE (trukotest::allFinite (b));
    // The noise peaks at 1, so 3 leaves room for overshoot but catches a filter that runs away.
    EXPECT_LT (b.getMagnitude (0, 8000), 3.0f);
}

TEST (FilterSection, CutoffGlidesLinearlyOncePerChunkAndIgnoresTinyChanges)
{
    FilterSection f;
    f.prepare (specFor (44100.0), 100.0f, 20001.0f);
    f.setTargets (1000.0f, 20001.0f, 44100.0);

    // Two chunks: the first uses step 1 of the glide, the second step 33, which puts the cutoff
    // near 122.47 Hz.
    auto b = noise (64);
    runChunks (f, b, 32);
    // 1322 steps from 100 to 1000 Hz; after the first step of the second chunk: 33 steps.
    EXPECT_NEAR (f.getHpfCutoff (false), 100.0f + 900.0f * 33.0f / 1322.0f, 1.0e-2f);
    EXPECT_FLOAT_EQ (f.getHpfCutoff (true), 100.0f); // the inactive pair is left alone

    // With the 64 samples before it this makes 2064, past the 1322 steps, so the glide has ended
    // on its target.
    auto rest = noise (2000);
    runChunks (f, rest, 32);
    EXPECT_FLOAT_EQ (f.getHpfCutoff (false), 1000.0f);

    // 1000.04 Hz rounds to 1000: unchanged; a ramp ending 0.05 Hz away would not touch it either.
    f.setTargets (1000.4f, 20001.0f, 44100.0);
    runChunks (f, rest, 32);
    EXPECT_FLOAT_EQ (f.getHpfCutoff (false), 1000.0f);
}

TEST (FilterSection, AnOffFilterKeepsItsFrequencyUntilTurnedOnAgain)
{
    FilterSection f;
    f.prepare (specFor (48000.0), 200.0f, 20001.0f);
    f.setTargets (0.0f, 20001.0f, 48000.0);   // off
    // 100 ms, longer than the 40 ms high-pass fade, so the filter is fully off before its
    // frequency is checked.
    auto b = noise (4800);
    runChunks (f, b, 32);
    EXPECT_EQ (f.getHpfEnable(), 0.0f);
    EXPECT_FLOAT_EQ (f.getHpfCutoff (false), 200.0f);

    f.setTargets (2000.0f, 20001.0f, 48000.0); // on again, elsewhere
    auto c = noise (64);
    runChunks (f, c, 32);
    // The glide starts from the kept 200 Hz. After two chunks it is at step 33 of roughly 1440,
    // near 241 Hz; a jump straight to 2000 would break the upper bound.
    EXPECT_GT (f.getHpfCutoff (false), 200.0f);
    EXPECT_LT (f.getHpfCutoff (false), 400.0f);
    EXPECT_GT (f.getHpfEnable(), 0.0f);
    // Step 33 of 1920 is about 0.017: the enable fades in from zero again alongside the glide.
    EXPECT_LT (f.getHpfEnable(), 0.1f);
}

namespace
{
// The filter stage written out plainly: one framework state-variable filter per channel and
// type, each sample crossfaded between input and output by the chunk's enable values.
struct PlainFilterPair
{
    std::array<juce::dsp::StateVariableTPTFilter<float>, 2> highPass, lowPass;

    explicit PlainFilterPair (double rate)
    {
        for (auto* f : { &highPass[0], &highPass[1], &lowPass[0], &lowPass[1] })
        {
            // Prepared as mono, since each channel has its own filter object; that is why samples
            // go in as channel 0 below.
            f->prepare ({ rate, 512, 1 });
            f->setResonance (0.707f);
        }
        for (auto& f : highPass)
            f.setType (juce::dsp::StateVariableTPTFilterType::highpass);
        for (auto& f : lowPass)
            f.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    }

    // Call it after the section's beginChunk for the same chunk: enables and cutoffs are read from
    // the section, so only the filtering is compared, not the ramps.
    void process (const FilterSection& section, juce::dsp::AudioBlock<float> block)
    {
        const auto eh = section.getHpfEnable(), el = section.getLpfEnable();
        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        {
            highPass[ch].setCutoffFrequency (section.getHpfCutoff (false));
            lowPass[ch].setCutoffFrequency (section.getLpfCutoff (false));
            for (size_t i = 0; i < block.getNumSamples(); ++i)
            {
                const auto x = block.getSample ((int) ch, (int) i);
                // Both filters run on every sample even at enable 0, which keeps their state warm
                // for the next switch-on. At 0 the result is exactly x; at 1 it is x + (y - x),
                // which can round differently from y, so an exact match depends on this form of
                // the crossfade.
                const auto x1 = x + eh * (highPass[ch].processSample (0, x) - x);
                block.setSample ((int) ch, (int) i, x1 + el * (lowPass[ch].processSample (0, x1) - x1));
            }
        }
    }
};
} // namespace

TEST (FilterSection, MatchesThePlainFormExactlyThroughSwitchesGlidesAndOffStretches)
{
    // (hpf, lpf, chunks): off stretches between on stretches, so warm state is what is compared.
    struct Step { float hpf, lpf; int chunks; };
    // Lengths are in chunks, so the two chunk sizes reach different moments: the 30-chunk off
    // stretch is 960 samples at chunk 32, half a 1920-step fade, but 3840 at chunk 128.
    const Step script[] = { { 0.0f, 20001.0f, 40 }, { 150.0f, 20001.0f, 60 }, { 150.0f, 3000.0f, 60 },
                            { 0.0f, 3000.0f, 50 },  { 0.0f, 20001.0f, 80 },  { 900.0f, 12000.0f, 70 },
                            { 0.0f, 20001.0f, 30 }, { 40.0f, 500.0f, 60 } };

    for (int channels : { 1, 2 })
        for (int chunk : { 32, 128 })
        {
            FilterSection section;
            section.prepare ({ 48000.0, 512, (juce::uint32) channels }, 0.0f, 20001.0f);
            PlainFilterPair plain (48000.0);
            // Restarted for each combination, and raised per chunk so that no two chunks of a run
            // repeat the same noise.
            int seed = 3;
            for (const auto& step : script)
            {
                section.setTargets (step.hpf, step.lpf, 48000.0);
                for (int c = 0; c < step.chunks; ++c)
                {
                    auto input = noise (chunk, ++seed);
                    // The true keeps the existing samples, so a mono run gets the first channel's
                    // noise.
                    input.setSize (channels, chunk, true);
                    // Copied before processPre, which filters the input in place.
                    auto expected = input;
                    section.beginChunk (chunk, false, false);
                    section.processPre (juce::dsp::AudioBlock<float> (input));
                    plain.process (section, juce::dsp::AudioBlock<float> (expected));
                    for (int ch = 0; ch < channels; ++ch)
                        for (int i = 0; i < chunk; ++i)
                            ASSERT_EQ (input.getSample (ch, i), expected.getSample (ch, i))
                                << channels << " channel(s), chunk " << chunk << ", hpf " << step.hpf << ", lpf " << step.lpf;
                }
            }
        }
}
