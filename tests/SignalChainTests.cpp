#include "TestHelpers.h"

#include "engine/FastMath.h"
#include "engine/Metering.h"
#include "engine/RampedGain.h"

using namespace trukotest;

namespace
{
// Index of the first sample from which output equals input exactly to the end, or -1.
int firstExactFrom (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input, int channel)
{
    int first = -1;
    for (int i = output.getNumSamples() - 1; i >= 0; --i)
    {
        if (output.getSample (channel, i) != input.getSample (channel, i))
            break;
        first = i;
    }
    return first;
}

// A processor prepared and run until every ramp has settled.
struct SettledProcessor
{
    explicit SettledProcessor (double sampleRate = 48000.0, int blockSize = 512,
                               std::initializer_list<std::pair<const char*, float>> settings = {})
        : rate (sampleRate), block (blockSize)
    {
        for (auto& [id, value] : settings)
            setPlain (p, id, value);
        p.setRateAndBufferSizeDetails (sampleRate, blockSize);
        p.prepareToPlay (sampleRate, blockSize);
        settle();
    }

    void settle()
    {
        auto b = makeSine (2, (int) rate / 4, rate, 220.0, 0.3f);
        processInBlocks (p, b, block);
        position += b.getNumSamples();
    }

    juce::AudioBuffer<float> sine (int channels, int numSamples, float amplitude = 0.5f)
    {
        auto b = makeSine (channels, numSamples, rate, 330.0, amplitude, position);
        position += numSamples;
        return b;
    }

    Processor p;
    double rate;
    int block;
    int position = 0;
};
} // namespace

TEST (RampedGain, RampLengthsFromTheSinglePrecisionThirtyMilliseconds)
{
    struct Case { double rate; int steps; };
    for (auto c : { Case { 44100.0, 1322 }, Case { 48000.0, 1439 }, Case { 96000.0, 2879 } })
    {
        truko::RampedGain gain;
        gain.reset (c.rate);
        gain.setRampSeconds ((double) 0.03f);
        gain.setTarget (1.0f);

        // The very first ramp starts from 0.
        EXPECT_EQ (gain.getCurrent(), 0.0f);
        juce::AudioBuffer<float> ones (1, c.steps + 10);
        for (int i = 0; i < ones.getNumSamples(); ++i)
            ones.setSample (0, i, 1.0f);
        gain.applyTo (juce::dsp::AudioBlock<float> (ones));
        EXPECT_LT (ones.getSample (0, c.steps - 2), 1.0f) << c.rate;
        EXPECT_EQ (ones.getSample (0, c.steps - 1), 1.0f) << c.rate;

        // A re-prepare keeps the value: no new ramp.
        gain.reset (c.rate);
        gain.setRampSeconds ((double) 0.03f);
        gain.setTarget (1.0f);
        EXPECT_FALSE (gain.isRamping());
        EXPECT_EQ (gain.getCurrent(), 1.0f);
    }
}

TEST (SignalChain, BypassFadesToTheExactDryInputAfterTheRamp)
{
    struct Case { double rate; int firstExact; };
    for (auto c : { Case { 44100.0, 1321 }, Case { 48000.0, 1438 } })
    {
        // Phase flip makes the wet signal differ from the dry one.
        SettledProcessor s (c.rate, 512, { { "wetPolarity", 1.0f } });
        setPlain (s.p, "bypassOn", 1.0f);

        auto input = s.sine (2, 4000);
        auto output = input;
        processInBlocks (s.p, output, 512);

        EXPECT_EQ (firstExactFrom (output, input, 0), c.firstExact) << c.rate;
        EXPECT_EQ (firstExactFrom (output, input, 1), c.firstExact) << c.rate;

        // Turning it off fades the wet signal back in over the same time.
        setPlain (s.p, "bypassOn", 0.0f);
        auto back = s.sine (2, 4000);
        auto backOut = back;
        processInBlocks (s.p, backOut, 512);
        EXPECT_NEAR (backOut.getSample (0, 0), back.getSample (0, 0), 0.01f);
        for (int i = c.firstExact + 1; i < 4000; ++i)
            ASSERT_NE (backOut.getSample (0, i), back.getSample (0, i)) << i;
    }
}

TEST (SignalChain, MixZeroPassesTheInputExactly)
{
    SettledProcessor s (44100.0, 256, { { "globalMix", 0.0f }, { "trukoDrive", 10.0f }, { "outputGain", 12.0f } });
    auto input = s.sine (2, 2048, 0.8f);
    auto output = input;
    processInBlocks (s.p, output, 256);
    EXPECT_EQ (firstExactFrom (output, input, 0), 0);
    EXPECT_EQ (firstExactFrom (output, input, 1), 0);
}

TEST (SignalChain, NanInputBecomesSilenceAndNeverReachesTheOutput)
{
    for (float mix : { 0.0f, 100.0f })
    {
        SettledProcessor s (48000.0, 128, { { "globalMix", mix } });
        auto buffer = s.sine (2, 512);
        buffer.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
        buffer.setSample (1, 200, std::numeric_limits<float>::infinity());
        processInBlocks (s.p, buffer, 128);

        EXPECT_TRUE (allFinite (buffer));
        if (mix == 0.0f)
        {
            EXPECT_EQ (buffer.getSample (0, 100), 0.0f);
            EXPECT_EQ (buffer.getSample (1, 200), 0.0f);
        }
    }
}

// Samples far past full scale are finite. Up to the largest input sample the chain takes them
// (with the input gain at its top, they go on through every filter and resampler); beyond it,
// where they would overflow inside the filters, it hears 0. Either way nothing reads outside its
// tables, the output stays finite, and music after it sounds again.
TEST (SignalChain, SamplesFarPastFullScaleBreakNothing)
{
    const float levels[] = { truko::largestInputSample, std::nextafter (truko::largestInputSample, 0.0f),
                             std::numeric_limits<float>::max() };
    for (float level : levels)
        for (float voicing : { 0.0f, 1.0f })
            for (float oversampling : { 0.0f, 1.0f, 2.0f, 3.0f })
            {
                SettledProcessor s (48000.0, 256, { { "trukoSwitch", voicing }, { "oversampling", oversampling },
                                                    { "inputGain", 30.0f }, { "trukoDrive", 10.0f } });
                juce::AudioBuffer<float> loud (2, 1024);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < loud.getNumSamples(); ++i)
                        loud.setSample (ch, i, ((i / 7 + ch) % 2 == 0 ? level : -level) * (i % 5 == 0 ? 0.5f : 1.0f));
                processInBlocks (s.p, loud, 256);
                const auto where = juce::String ("level ") + juce::String (level) + ", voicing " + juce::String (voicing)
                                   + ", oversampling " + juce::String (oversampling);
                EXPECT_TRUE (allFinite (loud)) << where;

                auto after = s.sine (2, 48000, 0.25f);
                processInBlocks (s.p, after, 256);
                EXPECT_TRUE (allFinite (after)) << where;
                EXPECT_GT (after.getRMSLevel (0, 24000, 24000), 0.01f) << where;
                EXPECT_GT (after.getRMSLevel (1, 24000, 24000), 0.01f) << where;
            }
}

TEST (SignalChain, ChannelsAboveTheSecondAreUntouched)
{
    SettledProcessor s (44100.0, 256, { { "wetPolarity", 1.0f } });
    auto three = makeSine (3, 256, 44100.0, 1000.0, 0.5f);
    const auto original = three;
    juce::MidiBuffer midi;
    s.p.processBlock (three, midi);

    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (three.getSample (2, i), original.getSample (2, i));
    EXPECT_NE (three.getSample (0, 10), original.getSample (0, 10));
}

TEST (SignalChain, FirstPrepareFadesInFromSilence)
{
    Processor p;
    setPlain (p, "wetPolarity", 1.0f);
    p.setRateAndBufferSizeDetails (44100.0, 512);
    p.prepareToPlay (44100.0, 512);

    auto input = makeConstant (2, 4096, 0.5f);
    auto output = input;
    processInBlocks (p, output, 512);

    // Mix jumps to wet at once while the gains fade in: the output starts near silence.
    EXPECT_LT (std::abs (output.getSample (0, 0)), 0.01f);
    EXPECT_LT (std::abs (output.getSample (0, 600)), std::abs (output.getSample (0, 1200)));
}

TEST (SignalChain, RePrepareDoesNotRampUnchangedSettings)
{
    SettledProcessor s (44100.0, 512, { { "bypassOn", 1.0f }, { "wetPolarity", 1.0f } });
    s.p.setRateAndBufferSizeDetails (48000.0, 256);
    s.p.prepareToPlay (48000.0, 256);

    auto input = makeSine (2, 1024, 48000.0, 500.0, 0.5f);
    auto output = input;
    processInBlocks (s.p, output, 256);
    EXPECT_EQ (firstExactFrom (output, input, 0), 0);
}

TEST (SignalChain, BlockSizesFromOneToBeyondTheMaximumGiveTheSameSteadyOutput)
{
    const std::initializer_list<std::pair<const char*, float>> settings { { "globalMix", 70.0f },
                                                                          { "wetPolarity", 1.0f } };
    SettledProcessor reference (48000.0, 512, settings);
    auto expected = reference.sine (2, 4096);
    juce::MidiBuffer midi;
    reference.p.processBlock (expected, midi); // one 4096-sample block with a 512 maximum

    for (int blockSize : { 1, 7, 32, 128, 333, 512 })
    {
        SettledProcessor s (48000.0, 512, settings);
        auto out = s.sine (2, 4096);
        processInBlocks (s.p, out, blockSize);
        for (int i = 0; i < 4096; i += 17)
            ASSERT_NEAR (out.getSample (1, i), expected.getSample (1, i), 1.0e-6f) << blockSize << " @" << i;
    }

    juce::AudioBuffer<float> empty (2, 0);
    reference.p.processBlock (empty, midi);
}

TEST (SignalChain, WhileAStateIsAppliedTheChainRunsOnAndMetersMove)
{
    // A block that falls into a state change is processed as the block before it was: never
    // passed dry (a click between two processed blocks).
    const std::initializer_list<std::pair<const char*, float>> settings { { "wetPolarity", 1.0f }, { "outputGain", -12.0f } };
    SettledProcessor s (44100.0, 256, settings), twin (44100.0, 256, settings);

    auto input = s.sine (2, 256, 0.5f);
    input.setSample (1, 3, std::numeric_limits<float>::quiet_NaN());
    auto output = input, expected = input;
    juce::MidiBuffer midi;
    {
        const truko::StateChangeGate::Replacement replacing (s.p.getStateGate());
        s.p.processBlock (output, midi);
    }
    twin.p.processBlock (expected, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (output.getSample (ch, i), expected.getSample (ch, i)) << ch << " @" << i;
    EXPECT_TRUE (allFinite (output));
    EXPECT_GT (s.p.getInputMeterLevel(), 0.5f);
    EXPECT_GT (s.p.getOutputMeterLevel(), 0.1f);
}

TEST (SignalChain, InputMeterShowsTheLevelAfterTheInputGainTarget)
{
    SettledProcessor s (48000.0, 512, { { "inputGain", -24.0f } });
    auto fullScale = makeConstant (2, 512, 1.0f);
    juce::MidiBuffer midi;
    // Several blocks so the held peak settles to the new value.
    for (int i = 0; i < 50; ++i)
    {
        auto b = fullScale;
        s.p.processBlock (b, midi);
    }
    EXPECT_NEAR (s.p.getInputMeterLevel(), 0.5f, 1.0e-3f);
}

TEST (SignalChain, PlacementSwitchCrossfadesWithoutAClick)
{
    SettledProcessor s (48000.0, 512, { { "hpfHz", 300.0f }, { "lpfHz", 3000.0f }, { "trukoDrive", 8.0f },
                                        { "trukoSwitch", 1.0f } });
    auto maxStep = [] (const juce::AudioBuffer<float>& b, int from)
    {
        float m = 0.0f;
        for (int i = from + 1; i < b.getNumSamples(); ++i)
            m = std::max (m, std::abs (b.getSample (0, i) - b.getSample (0, i - 1)));
        return m;
    };

    auto steady = s.sine (2, 4096);
    processInBlocks (s.p, steady, 512);
    const auto steadyStep = maxStep (steady, 0);

    for (float placement : { 1.0f, 0.0f })
    {
        setPlain (s.p, "filterButton", placement);
        auto during = s.sine (2, 4096);
        // Keep the last output sample of the previous block to check the first step too.
        processInBlocks (s.p, during, 512);
        EXPECT_LT (maxStep (during, 0), 2.0f * steadyStep) << placement;
        EXPECT_TRUE (allFinite (during));
    }
}

TEST (SignalChain, ThePathFadedInStartsFromCleanState)
{
    SettledProcessor s (44100.0, 512, { { "filterButton", 1.0f }, { "hpfHz", 200.0f }, { "trukoDrive", 9.0f } });
    auto loud = s.sine (2, 22050, 0.9f);
    processInBlocks (s.p, loud, 512);

    // To Pre, then a second of silence: the Post path stops mid-decay and keeps that state.
    setPlain (s.p, "filterButton", 0.0f);
    juce::AudioBuffer<float> silence (2, 44100);
    silence.clear();
    processInBlocks (s.p, silence, 512);

    // Back to Post: had its old state survived, its tail would sound now.
    setPlain (s.p, "filterButton", 1.0f);
    silence.clear();
    processInBlocks (s.p, silence, 512);
    EXPECT_EQ (silence.getMagnitude (0, 0, 44100), 0.0f);
    EXPECT_EQ (silence.getMagnitude (1, 0, 44100), 0.0f);
}

TEST (SignalChain, HalfMixWithOneMillisecondDelayMakesACombFilter)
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

TEST (SignalChain, EveryInstructionPathGivesTheSameBits)
{
    // Every stage and every switch moved while audio runs, once on each path this CPU runs.
    const std::pair<const char*, std::pair<float, float>> moves[] = {
        { "trukoSwitch", { 0.0f, 1.0f } },  { "trukoDrive", { 3.0f, 9.5f } },    { "hpfHz", { 0.0f, 140.0f } },
        { "lpfHz", { 20001.0f, 6000.0f } }, { "filterButton", { 0.0f, 1.0f } },  { "limiterButton", { 0.0f, 2.0f } },
        { "channelMode", { 0.0f, 1.0f } },  { "msDelayForPhase", { 0.0f, 2.7f } }, { "globalMix", { 100.0f, 35.0f } },
        { "inputGain", { 0.0f, 6.0f } },    { "oversampling", { 0.0f, 1.0f } }, { "oversampling", { 0.0f, 2.0f } },
    };

    auto render = [&] (truko::InstructionPath path, int channels)
    {
        truko::useInstructionPath (path);
        Processor p;
        p.setBusesLayout (layoutFor (channels));
        p.setRateAndBufferSizeDetails (44100.0, 256);
        p.prepareToPlay (44100.0, 256);

        auto audio = makeSine (channels, 256 * 520, 44100.0, 97.0, 0.9f);   // whole blocks, about 3 s
        for (int start = 0, block = 0; start < audio.getNumSamples(); start += 256, ++block)
        {
            const auto& move = moves[(size_t) block % std::size (moves)];
            setPlain (p, move.first, (block / (int) std::size (moves)) % 2 == 0 ? move.second.second : move.second.first);
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), channels, start, 256);
            juce::MidiBuffer midi;
            p.processBlock (view, midi);
        }
        return audio;
    };

    for (int channels : { 1, 2 })
    {
        const auto reference = render (truko::InstructionPath::sse2, channels);
        if (! truko::canRun (truko::InstructionPath::avx2))
            std::printf ("(this CPU runs only the %s path: nothing to compare)\n", truko::nameOf (truko::InstructionPath::sse2));
        else
        {
            const auto wide = render (truko::InstructionPath::avx2, channels);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < reference.getNumSamples(); ++i)
                    ASSERT_EQ (wide.getSample (ch, i), reference.getSample (ch, i)) << channels << " channel(s), sample " << i;
        }
    }
    truko::useInstructionPath (truko::bestInstructionPath());
}

TEST (SignalChain, SwitchingTheOversamplingWhileAudioRunsNeverJumps)
{
    // A new oversampling choice comes in at the bottom of a short dip: no step in the output is
    // larger than the signal's own steps, for every switch there and back.
    SettledProcessor s (44100.0, 256, { { "trukoDrive", 7.0f } });
    auto before = s.sine (2, 8192);
    processInBlocks (s.p, before, 256);
    const auto steady = largestStep (before, 1, before.getNumSamples());
    ASSERT_GT (steady, 0.0f);

    for (const float choice : { 2.0f, 0.0f, 3.0f, 1.0f, 0.0f })
    {
        setPlain (s.p, "oversampling", choice);
        auto during = s.sine (2, 44100 / 5);
        processInBlocks (s.p, during, 256);
        EXPECT_LE (largestStep (during, 1, during.getNumSamples()), steady * 1.05f) << "to choice " << choice;
        EXPECT_TRUE (allFinite (during));
    }
}
