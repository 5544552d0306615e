/*
 * Checks the pedal's sound numerically, against formulas, against a plainly written second
 * implementation, and against itself run in a different way. The helpers prepare a pedal already
 * at its targets, make repeatable noise from a seed and process it in place, chunk by chunk.
 * Changes are made by setting the target fields between process calls, and the pedal then ramps
 * the drive or fades the voicing. The last tests pair the pedal with the filter section and ask
 * for identical samples whether the filters run as their own stage or through runWetPath.
 */
#include "SignalHelpers.h"
#include "PedalReference.h"

#include "engine/FilterSection.h"
#include "engine/PedalModel.h"
#include "engine/SignalChain.h"

using truko::PedalModel;

namespace
{
// 512 is the largest block announced to the processors; the process calls in these tests pass at
// most 128 samples.
juce::dsp::ProcessSpec specFor (double rate, int channels = 2) { return { rate, 512, (juce::uint32) channels }; }

// The targets are set before prepare() and reset(), so the pedal starts at them with no ramp or
// fade running. The drive-zero test relies on this, as it compares from the very first sample.
void preparePedal (PedalModel& pedal, double rate, float drive, truko::Voicing voicing)
{
    pedal.targetDrive = drive;
    pedal.targetVoicing = voicing;
    pedal.prepare (specFor (rate));
    pedal.reset();
}

// Values lie from -amplitude up to just below +amplitude. The same seed gives the same buffer, and
// the second channel carries on the random sequence, so the two channels differ.
juce::AudioBuffer<float> noise (int channels, int samples, float amplitude, int seed = 1)
{
    juce::Random r (seed);
    juce::AudioBuffer<float> b (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, amplitude * (2.0f * r.nextFloat() - 1.0f));
    return b;
}

// The blocks refer to the buffer's own memory, so the output replaces the input. The last chunk
// may be shorter: 1400 samples in chunks of 32 end with one of 24.
void processInChunks (PedalModel& pedal, juce::AudioBuffer<float>& b, int chunk = 128)
{
    for (int start = 0; start < b.getNumSamples(); start += chunk)
    {
        const auto n = std::min (chunk, b.getNumSamples() - start);
        pedal.process (juce::dsp::AudioBlock<float> (b).getSubBlock ((size_t) start, (size_t) n));
    }
}
} // namespace

TEST (DriveControls, ReferenceTable)
{
    struct Row { float g, l, h, o, H, v, w; };
    // The rows lie on both sides of a drive of 4.5, where l has reached 1 and h is still 1. Beyond
    // it l stays put and h grows, to 1.041 at 5 and 2.486 at 10.
    const Row rows[] = { { 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f },
                         { 2.25f, 0.25f, 1.0f, 4.0f, 6.0f, 2.75f, 0.909f },
                         { 4.5f, 1.0f, 1.0f, 13.0f, 21.0f, 8.0f, 0.714f },
                         { 5.0f, 1.0f, 1.041f, 13.53f, 21.81f, 8.33f, 0.706f },
                         { 10.0f, 1.0f, 2.486f, 32.32f, 50.73f, 19.89f, 0.501f } };
    for (const auto& r : rows)
    {
        const auto c = truko::DriveControls::forDrive (r.g);
        SCOPED_TRACE (r.g);
        EXPECT_NEAR (c.l, r.l, 1.0e-3f);
        EXPECT_NEAR (c.h, r.h, 1.0e-3f);
        // The looser limits go with the columns given to two decimals, where rounding alone can
        // account for 0.005.
        EXPECT_NEAR (c.o, r.o, 0.006f);
        EXPECT_NEAR (c.H, r.H, 0.006f);
        EXPECT_NEAR (c.v, r.v, 0.006f);
        EXPECT_NEAR (c.w, r.w, 1.0e-3f);
    }
}

TEST (PedalModel, TrukoneAtDriveZeroIsItsLinearEqualiserPlusHalfADecibel)
{
    const double rate = 48000.0;
    PedalModel pedal;
    preparePedal (pedal, rate, 0.0f, PedalModel::trukone);

    using C = juce::dsp::IIR::Coefficients<float>;
    trukotest::WideFilter shelf, mid, presence, air;
    // A gain of 1 makes this shelf flat, as it does the last filter, air. The two peaks between
    // them have a gain of 10^0.1, which is 2 dB.
    shelf.design (*C::makeLowShelf (rate, 90.0f, 0.3f, 1.0f));
    mid.design (*C::makePeakFilter (rate, 1500.0f, 0.707f, std::pow (10.0f, 0.1f)));
    presence.design (*C::makePeakFilter (rate, 5000.0f, 0.707f, std::pow (10.0f, 0.1f)));
    air.design (*C::makePeakFilter (rate, 5000.0f, 0.3f, 1.0f));

    auto input = noise (1, 4096, 0.9f);
    auto output = input;
    processInChunks (pedal, output);

    // The half decibel is the factor 10^0.025. The tolerance is absolute for samples up to 1 and
    // relative above that, as the peaks can lift samples past full scale.
    for (int i = 0; i < 4096; ++i)
    {
        const auto clean = (float) presence.processSample (mid.processSample (shelf.processSample (input.getSample (0, i))));
        const auto expected = (float) air.processSample (clean) * std::pow (10.0f, 0.025f);
        ASSERT_NEAR (output.getSample (0, i), expected, 1.0e-6f * std::max (1.0f, std::abs (expected))) << i;
    }
}

TEST (PedalModel, TrukoAtDriveZeroStaysBelowItsTrimForFullScaleInput)
{
    PedalModel pedal;
    preparePedal (pedal, 44100.0, 0.0f, PedalModel::truko);
    auto b = noise (2, 8192, 1.0f);
    // The noise stays just inside full scale, so exact peaks are put in: +1 at samples 0, 100, 200
    // and so on, -1 at 50, 150 and so on.
    for (int i = 0; i < 8192; i += 50)
        b.setSample (0, i, i % 100 == 0 ? 1.0f : -1.0f);
    processInChunks (pedal, b);

    // The trim is 10^-0.25, about 0.562 or -5 dB. The lower limit of 0.2 makes sure that a silent
    // output does not pass.
    const auto bound = std::pow (10.0f, -0.25f);
    EXPECT_LT (b.getMagnitude (0, 8192), bound);
    EXPECT_GT (b.getMagnitude (0, 8192), 0.2f);
}

TEST (PedalModel, BothSaturatorsAreAsymmetric)
{
    for (float a : { 0.3f, 0.7f, 1.0f })
    {
        // For a symmetric curve the two halves would cancel to zero. Here the squared term has the
        // same sign on both sides: for a = 1 the arguments of tanh are 1.0 and -0.6, so the sum is
        // about 0.76 - 0.54 = 0.22.
        EXPECT_GT (std::abs (truko::trukoShape (a) + truko::trukoShape (-a)), 1.0e-3f) << a;
        EXPECT_NEAR (truko::trukoShape (a) + truko::trukoShape (-a),
                     std::tanh (a + 0.2f * a * a - 0.6f * a * a * a + 0.4f * std::pow (a, 5.0f))
                         + std::tanh (-a + 0.2f * a * a + 0.6f * a * a * a - 0.4f * std::pow (a, 5.0f)),
                     1.0e-6f);
        // Dividing by 8 cancels the first argument, which multiplies the second. What remains is
        // the curve itself: tanh with negative inputs scaled by 0.7 and positive ones left alone.
        EXPECT_FLOAT_EQ (truko::trukoneShape (8.0f, -a / 8.0f), std::tanh (-0.7f * a));
        EXPECT_FLOAT_EQ (truko::trukoneShape (8.0f, a / 8.0f), std::tanh (a));
    }
    // The slew limiter moves by at most r per step and lands on the target when close.
    const auto slewLimit = [] (double state, double m, double r)
    {
        // The start value is written after reset(), so the step begins from the given state. Every
        // lane gets the same numbers, so reading lane 0 is enough.
        truko::SlewLimiterLanes limiter;
        limiter.reset();
        limiter.value = truko::WideLanes::expand (state);
        const auto settling = truko::SlewLimiterLanes::settlingAt (48000.0, 32);
        return (float) limiter.processQuiet (truko::WideLanes::expand (m), truko::WideLanes::expand (r), settling).get (0);
    };
    EXPECT_FLOAT_EQ (slewLimit (0.0f, 1.0f, 0.1f), 0.1f);
    EXPECT_FLOAT_EQ (slewLimit (0.0f, -1.0f, 0.1f), -0.1f);
    EXPECT_FLOAT_EQ (slewLimit (0.0f, 0.05f, 0.1f), 0.05f);
}

TEST (PedalModel, VoicingSwitchCrossfadesOverThirtyMilliseconds)
{
    PedalModel pedal;
    preparePedal (pedal, 44100.0, 5.0f, PedalModel::truko);
    auto b = noise (2, 128, 0.5f);

    pedal.targetVoicing = PedalModel::trukone;
    int samples = 0;
    // The fade is looked at only between chunks: 41 chunks make 1312 samples, short of the 1323
    // steps, so the 42nd ends it at 1344.
    while (true)
    {
        auto chunk = noise (2, 32, 0.5f, samples);
        pedal.process (juce::dsp::AudioBlock<float> (chunk));
        samples += 32;
        if (! pedal.isCrossfading())
            break;
        // Ends the loop if the fade never finishes; the limit is far above the expected length.
        ASSERT_LT (samples, 5000);
    }
    // floor(44100 × 0.03) = 1323 steps, ended at the end of the chunk that finished the fade.
    EXPECT_EQ (samples, 1344);
    EXPECT_EQ (pedal.getCurrentVoicing(), PedalModel::trukone);
}

TEST (PedalModel, SwitchingBackDuringAFadeRestartsFromTheSideItHadReached)
{
    struct Case { int samplesBeforeSwitchBack; truko::Voicing voicingFadedFrom; };
    // Before the half-way point the fade started from TRUKO; after it, from TRUKONE.
    for (auto c : { Case { 320, PedalModel::truko }, Case { 1024, PedalModel::trukone } })
    {
        PedalModel pedal;
        preparePedal (pedal, 44100.0, 5.0f, PedalModel::truko);
        pedal.targetVoicing = PedalModel::trukone;
        auto first = noise (2, c.samplesBeforeSwitchBack, 0.5f);
        processInChunks (pedal, first, 32);
        ASSERT_TRUE (pedal.isCrossfading());

        pedal.targetVoicing = PedalModel::truko;
        auto next = noise (2, 32, 0.5f);
        pedal.process (juce::dsp::AudioBlock<float> (next));

        if (c.voicingFadedFrom == PedalModel::truko)
        {
            // The fade was cut back to TRUKO, which is now the target: no new fade.
            EXPECT_FALSE (pedal.isCrossfading());
            EXPECT_EQ (pedal.getCurrentVoicing(), PedalModel::truko);
        }
        else
        {
            EXPECT_TRUE (pedal.isCrossfading());
            // With the 32 samples already processed this makes 1432, enough for a full new fade of
            // 1323 steps to end.
            auto rest = noise (2, 1400, 0.5f);
            processInChunks (pedal, rest, 32);
            EXPECT_EQ (pedal.getCurrentVoicing(), PedalModel::truko);
        }
    }
}

TEST (PedalModel, DriveAutomationUpdatesTrukoneFiltersOncePerChunkAtMost)
{
    PedalModel pedal;
    preparePedal (pedal, 48000.0, 2.0f, PedalModel::trukone);
    const auto before = pedal.getCoefficientUpdateCount();

    pedal.targetDrive = 8.0f;
    // 1503 samples make 47 chunks, the last one short. The checks below therefore accept 44 to 47
    // updates: the filters must follow the drive almost all the way, yet never more than once a
    // chunk.
    auto b = noise (2, 1439 + 64, 0.3f);
    int chunks = 0;
    for (int start = 0; start < b.getNumSamples(); start += 32, ++chunks)
        pedal.process (juce::dsp::AudioBlock<float> (b).getSubBlock ((size_t) start, (size_t) std::min (32, b.getNumSamples() - start)));

    const auto updates = pedal.getCoefficientUpdateCount() - before;
    EXPECT_LE (updates, chunks);
    EXPECT_GE (updates, chunks - 3);

    // A drive change of 0.01 or less updates them once, when the drive comes to rest, to its
    // exact value (whatever steps the ramp took, the settled filters are the same).
    const auto settled = pedal.getCoefficientUpdateCount();
    // Compared exactly: the last update has to use the target itself, not a step of the ramp close
    // to it. The small change below starts from this settled state.
    EXPECT_EQ (pedal.getLastCoefficientDrive(), 8.0f);
    pedal.targetDrive = 8.005f;
    auto more = noise (2, 2048, 0.3f);
    processInChunks (pedal, more, 32);
    EXPECT_EQ (pedal.getCoefficientUpdateCount(), settled + 1);
    EXPECT_EQ (pedal.getLastCoefficientDrive(), 8.005f);

    // TRUKO does not use the drive-dependent filters.
    PedalModel truko;
    preparePedal (truko, 48000.0, 2.0f, PedalModel::truko);
    const auto trukoBefore = truko.getCoefficientUpdateCount();
    // A large change over 128 chunks, which would cause many updates if this voicing followed the
    // drive with its filters.
    truko.targetDrive = 9.0f;
    auto t = noise (2, 4096, 0.3f);
    processInChunks (truko, t, 32);
    EXPECT_EQ (truko.getCoefficientUpdateCount(), trukoBefore);
}

TEST (PedalModel, MonoBlockLeavesTheSecondChannelAlone)
{
    for (auto voicing : { PedalModel::truko, PedalModel::trukone })
    {
        PedalModel used, fresh;
        preparePedal (used, 44100.0, 7.0f, voicing);
        preparePedal (fresh, 44100.0, 7.0f, voicing);

        auto mono = noise (1, 512, 0.8f, 3);
        processInChunks (used, mono);
        // The second pedal gets silence of the same length, not nothing, so both have processed
        // the same number of samples and differ only in what the first channel heard. A new JUCE
        // buffer is not zeroed, hence the clear().
        auto silentMono = juce::AudioBuffer<float> (1, 512);
        silentMono.clear();
        processInChunks (fresh, silentMono);

        auto a = noise (2, 256, 0.8f, 4);
        auto b = a;
        processInChunks (used, a);
        processInChunks (fresh, b);
        // Only the second channel is compared. The first has a different past in the two pedals
        // and may differ.
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (a.getSample (1, i), b.getSample (1, i)) << (int) voicing << " @" << i;
    }
}

TEST (PedalModel, OutputStaysFiniteAndBoundedAtEveryDrive)
{
    for (auto voicing : { PedalModel::truko, PedalModel::trukone })
        for (float drive : { 0.0f, 2.5f, 5.0f, 7.5f, 10.0f })
        {
            PedalModel pedal;
            preparePedal (pedal, 96000.0, drive, voicing);
            auto b = noise (2, 4096, 1.0f);
            processInChunks (pedal, b);
            EXPECT_TRUE (trukotest::allFinite (b));
            // A coarse ceiling, about 12 dB above full scale, meant to catch a runaway filter
            // rather than to measure the level.
            EXPECT_LT (b.getMagnitude (0, 4096), 4.0f) << (int) voicing << " " << drive;
        }
}

TEST (PedalModel, MatchesThePlainFormThroughDriveRampsAndVoicingSwitches)
{
    // Drive and voicing changes at chunk boundaries, as the signal chain makes them.
    struct Step { int chunks; float drive; int voicing; };
    // Some steps are shorter than a fade: in chunks of 32, the step of 15 lasts 480 samples and
    // the step of 4 only 128, against 1323 for a fade at 44.1 kHz. The voicing therefore also
    // turns round in the middle of a fade, and drive ramps overlap with it.
    const Step script[] = { { 20, 5.0f, 0 }, { 30, 9.0f, 0 }, { 10, 9.0f, 1 }, { 60, 2.0f, 1 },
                            { 15, 2.0f, 0 }, { 4, 6.0f, 1 }, { 50, 10.0f, 1 }, { 40, 0.0f, 0 } };

    for (double rate : { 44100.0, 96000.0 })
        for (int chunk : { 32, 128 })
        {
            PedalModel pedal;
            preparePedal (pedal, rate, 5.0f, PedalModel::truko);
            trukotest::PlainPedal plain (rate, 5.0f, 0);

            int position = 0;
            double worst = 0.0;
            for (const auto& step : script)
                for (int c = 0; c < step.chunks; ++c)
                {
                    // The running position is the seed, so each chunk gets new noise while the run
                    // stays repeatable.
                    auto input = noise (2, chunk, 0.9f, position);
                    // The first channel is mostly a slow sine whose phase carries on across
                    // chunks, with a peak below 0.7 + 0.18 = 0.88; the second keeps the plain
                    // noise. Both smooth and rough input are covered.
                    for (int i = 0; i < chunk; ++i)
                        input.setSample (0, i, input.getSample (0, i) * 0.2f + 0.7f * std::sin (0.02f * (float) (position + i)));
                    auto expected = input;
                    position += chunk;

                    // Both implementations get the same targets before the same chunk, since a
                    // change that reached one of them a chunk later would show as a difference.
                    pedal.targetDrive = step.drive;
                    pedal.targetVoicing = truko::Voicing (step.voicing);
                    pedal.process (juce::dsp::AudioBlock<float> (input));
                    plain.setTargets (step.drive, step.voicing);
                    plain.process (expected, 0, chunk, 2);

                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < chunk; ++i)
                        {
                            const auto e = expected.getSample (ch, i);
                            // The error is relative for samples above 1 and absolute below, so
                            // values near zero do not inflate it.
                            const auto diff = std::abs ((double) input.getSample (ch, i) - e) / std::max (1.0, std::abs ((double) e));
                            worst = std::max (worst, diff);
                        }
                }
            EXPECT_LT (worst, 1.0e-6) << rate << " Hz, chunk " << chunk;
        }
}

TEST (DriveControls, ChunkFormMatchesTheSingleValueForm)
{
    std::vector<float> drives;
    // Runs a little past both ends of the 0 to 10 covered by the reference table, so drives
    // outside it have to agree as well.
    for (float d = -0.5f; d <= 10.5f; d += 0.0137f)
        drives.push_back (d);

    for (size_t start = 0; start < drives.size(); start += 128)
    {
        // The roughly 800 drives fill six blocks of 128 and leave a shorter one, so a partly
        // filled block is tested too.
        const auto n = (int) std::min<size_t> (128, drives.size() - start);
        truko::DriveControlBlock many, one;
        many.setAll (drives.data() + start, n);
        for (int i = 0; i < n; ++i)
        {
            one.set (i, truko::DriveControls::forDrive (drives[start + (size_t) i]));
            // Compared exactly: filling a whole block at once may not change a single bit against
            // filling it value by value.
            ASSERT_EQ (many.o[(size_t) i], one.o[(size_t) i]);
            ASSERT_EQ (many.slewStep[(size_t) i], one.slewStep[(size_t) i]);
            ASSERT_EQ (many.v[(size_t) i], one.v[(size_t) i]);
            ASSERT_EQ (many.saturatedShare[(size_t) i], one.saturatedShare[(size_t) i]);
            ASSERT_EQ (many.cleanShare[(size_t) i], one.cleanShare[(size_t) i]);
        }
    }
}

namespace
{
// The filter stage and the pedal each in its own loops, one after the other.
void runOwnStages (truko::FilterSection& filters, PedalModel& pedal, juce::dsp::AudioBlock<float> block, bool post)
{
    // The callers pass the same flag to beginChunk() first, so the filters are set up for the side
    // of the pedal on which they then run.
    if (post)
    {
        pedal.process (block);
        filters.processPost (block);
    }
    else
    {
        filters.processPre (block);
        pedal.process (block);
    }
}
} // namespace

TEST (PedalModel, FiltersRunInsideThePedalsLoopsGiveTheSameOutputAsTheirOwnStage)
{
    // Two filter-and-pedal pairs: one runs the filter stage on its own; in the other the pedal
    // runs the filters in its own loops (stepping them on its input while they are off before
    // it, filtering its output after it). Turning the filters on shows their state.
    struct Step { float hpf, lpf, drive; int voicing, chunks; };
    // 0 and 20001 are the off values of the two filters. The steps switch between off and on,
    // because a state that went wrong while the filters were off can be heard only once they come
    // on.
    const Step script[] = { { 0.0f, 20001.0f, 5.0f, 0, 40 }, { 120.0f, 6000.0f, 5.0f, 0, 30 }, { 0.0f, 20001.0f, 8.0f, 1, 50 },
                            { 0.0f, 20001.0f, 3.0f, 0, 30 },   // a voicing fade while the filters are off
                            { 300.0f, 20001.0f, 8.0f, 1, 30 }, { 0.0f, 20001.0f, 2.0f, 0, 45 }, { 80.0f, 9000.0f, 2.0f, 0, 30 },
                            { 80.0f, 9000.0f, 6.0f, 1, 40 } };

    for (bool post : { false, true })
        for (int channels : { 1, 2 })
        {
            const auto spec = specFor (44100.0, channels);
            truko::FilterSection ownFilters, hookedFilters;
            PedalModel ownPedal, hookingPedal;
            for (auto* filters : { &ownFilters, &hookedFilters })
                filters->prepare (spec, 0.0f, 20001.0f);
            // The drive and voicing are left at their defaults until the first chunk. Only
            // agreement between the two pedals counts here, not a particular setting.
            for (auto* pedal : { &ownPedal, &hookingPedal })
            {
                pedal->prepare (spec);
                pedal->reset();
            }

            int seed = 10;
            for (const auto& step : script)
                for (int c = 0; c < step.chunks; ++c)
                {
                    // One noise buffer is copied for both pairs, since each processes in place;
                    // the seed moves on with every chunk.
                    auto own = noise (channels, 128, 0.8f, ++seed);
                    auto hooked = own;
                    for (auto* filters : { &ownFilters, &hookedFilters })
                    {
                        // The order for each chunk is targets first, then beginChunk(), then the
                        // audio. Both filter sections go through it alike, so the way the loops
                        // run is the only difference left.
                        filters->setTargets (step.hpf, step.lpf, 44100.0);
                        filters->beginChunk (128, false, post);
                    }
                    for (auto* pedal : { &ownPedal, &hookingPedal })
                    {
                        pedal->targetDrive = step.drive;
                        pedal->targetVoicing = truko::Voicing (step.voicing);
                    }

                    runOwnStages (ownFilters, ownPedal, juce::dsp::AudioBlock<float> (own), post);
                    truko::runWetPath (hookedFilters, hookingPedal, juce::dsp::AudioBlock<float> (hooked), post);

                    // Asks for equal samples, not close ones: sharing the loops is to be a matter
                    // of speed, without any effect on the sound.
                    for (int ch = 0; ch < channels; ++ch)
                        for (int i = 0; i < 128; ++i)
                            ASSERT_EQ (hooked.getSample (ch, i), own.getSample (ch, i))
                                << (post ? "after" : "before") << " the pedal, " << channels << " channel(s)";
                }
        }
}

TEST (PedalModel, AShapeThePedalDoesNotRunItselfStillRunsTheOtherStagesFilters)
{
    // Prepared for one channel, given two: the pedal runs the left channel; the filters still
    // see both, before or after it, as in their own stage.
    for (bool post : { false, true })
    {
        truko::FilterSection ownFilters, hookedFilters;
        PedalModel ownPedal, hookingPedal;
        for (auto* filters : { &ownFilters, &hookedFilters })
            filters->prepare (specFor (48000.0, 2), 0.0f, 20001.0f);
        for (auto* pedal : { &ownPedal, &hookingPedal })
        {
            // One channel here against two for the filters is what creates the mismatch with the
            // stereo blocks below.
            pedal->prepare (specFor (48000.0, 1));
            pedal->reset();
        }
        for (int c = 0; c < 80; ++c)
        {
            // The filters stay off for the first 40 chunks, 2560 samples, and then come on, so the
            // state they built up on both channels while off reaches the output.
            const auto on = c >= 40;
            auto own = noise (2, 64, 0.7f, c + 1);
            auto hooked = own;
            for (auto* filters : { &ownFilters, &hookedFilters })
            {
                filters->setTargets (on ? 200.0f : 0.0f, on ? 4000.0f : 20001.0f, 48000.0);
                filters->beginChunk (64, false, post);
            }
            runOwnStages (ownFilters, ownPedal, juce::dsp::AudioBlock<float> (own), post);
            truko::runWetPath (hookedFilters, hookingPedal, juce::dsp::AudioBlock<float> (hooked), post);
            // The second channel matters most here: the pedal leaves it alone, so a filter step
            // tied to the pedal's own loops would miss it.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 64; ++i)
                    ASSERT_EQ (hooked.getSample (ch, i), own.getSample (ch, i)) << (post ? "after" : "before") << ", chunk " << c;
        }
    }
}
