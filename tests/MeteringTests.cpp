/*
 * Checks how a block's samples become a meter reading: the peak is found without the non-finite
 * samples, held with an instant attack and a slow release, and mapped from decibels to a position
 * from 0 to 1. updateMeter keeps its state in the caller's peak and position, so repeated calls
 * act as successive blocks. The last tests cover the pass that also cleans the input, writing 0
 * over samples that are not audio while it measures the peak.
 */
#include "SignalHelpers.h"

#include "engine/Metering.h"

TEST (MeterScale, ReferencePoints)
{
    struct Case { float db; float position; };
    // The points lie on two straight lines that meet at -24 dB: 56 dB for the lower half and 24 dB
    // for the upper. So -30 dB gives 50 / 56 * 0.5 = 0.446428 and -18 dB gives 0.5 + 6 / 48 =
    // 0.625. Beyond -80 and 0 dB the position stays at the end.
    const Case cases[] = { { -120.0f, 0.0f }, { -80.0f, 0.0f }, { -30.0f, 0.446428f }, { -24.0f, 0.5f },
                           { -18.0f, 0.625f }, { 0.0f, 1.0f }, { 6.0f, 1.0f } };
    for (auto c : cases)
        EXPECT_NEAR (truko::meterScale (c.db), c.position, 1.0e-5f) << c.db;

    EXPECT_EQ (truko::meterScale (std::numeric_limits<float>::quiet_NaN()), 0.0f);

    // Starts below every position so that the first comparison holds. Steps of 0.25 are exact in a
    // float, so the sweep does reach 0 dB.
    float previous = -1.0f;
    for (float db = -80.0f; db <= 0.0f; db += 0.25f)
    {
        EXPECT_GE (truko::meterScale (db), previous) << db;
        previous = truko::meterScale (db);
    }
}

TEST (UpdateMeter, AttackIsInstantAndReleaseFollowsTenthOfASecond)
{
    float peak = 0.0f, position = 0.0f;
    truko::updateMeter (peak, position, 1.0f, 48000.0, 480);
    EXPECT_FLOAT_EQ (peak, 1.0f);
    EXPECT_FLOAT_EQ (position, 1.0f);

    // Ten blocks of 10 ms of silence: one time constant of 0.1 s.
    for (int i = 0; i < 10; ++i)
        truko::updateMeter (peak, position, 0.0f, 48000.0, 480);
    // Each block of 480 samples multiplies the peak by exp (-0.1), and ten of them give exp (-1),
    // about 0.368.
    EXPECT_NEAR (peak, std::exp (-1.0f), 1.0e-5f);

    // 0.9 is above the decayed peak, so it replaces it at once with no smoothing.
    truko::updateMeter (peak, position, 0.9f, 48000.0, 480);
    EXPECT_FLOAT_EQ (peak, 0.9f);
}

TEST (UpdateMeter, LevelsMapThroughTheMeterScale)
{
    struct Case { float value; float position; };
    // 1.0e-5 is -100 dB, below the bottom of the scale. Negative, NaN and infinite levels have to
    // read as 0 too, not as full scale.
    const Case cases[] = { { 1.0f, 1.0f }, { std::pow (10.0f, -24.0f / 20.0f), 0.5f }, { 1.0e-5f, 0.0f },
                           { -1.0f, 0.0f }, { std::numeric_limits<float>::quiet_NaN(), 0.0f },
                           { std::numeric_limits<float>::infinity(), 0.0f } };
    for (auto c : cases)
    {
        // The position starts away from 0, so the cases that expect 0 pass only if updateMeter
        // writes it.
        float peak = 0.0f, position = 0.5f;
        truko::updateMeter (peak, position, c.value, 44100.0, 512);
        EXPECT_NEAR (position, c.position, 1.0e-5f) << c.value;
    }
}

TEST (BlockPeak, IgnoresNonFiniteSamplesAndFindsTheLargestFinite)
{
    juce::AudioBuffer<float> b (2, 64);
    b.clear();
    // The largest finite sample is negative, so the peak has to come from absolute values.
    b.setSample (0, 3, -0.5f);
    b.setSample (1, 10, std::numeric_limits<float>::quiet_NaN());
    b.setSample (1, 11, 0.25f);
    b.setSample (1, 12, std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ (truko::blockPeak (b, 2, 64), 0.5f);

    // A NaN anywhere in a block is found, whatever its position.
    for (int pos = 0; pos < 64; ++pos)
    {
        juce::AudioBuffer<float> one (1, 64);
        one.clear();
        one.setSample (0, pos, std::numeric_limits<float>::quiet_NaN());
        EXPECT_TRUE (truko::containsNonFinite (one.getReadPointer (0), 64)) << pos;
    }
}

TEST (BlockPeak, OnePassFindsThePeakAndEveryNonFiniteSampleAtAnyLengthAndPosition)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    // The lengths include 7, 8 and 9, and others that are not multiples of 8, so a sample left
    // over after whole groups must be found as well.
    for (int length : { 1, 7, 8, 9, 31, 64, 67 })
        for (int pos = 0; pos < length; ++pos)
            for (auto value : bad)
            {
                juce::AudioBuffer<float> b (2, length);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < length; ++i)
                        b.setSample (ch, i, 0.01f * (float) ((i * 7 + ch) % 13) - 0.06f);
                // The peak is in the other channel from the bad sample, so the two never overwrite
                // each other, even at length 1 where both have index 0.
                b.setSample (1, (pos + 3) % length, -0.9f);
                b.setSample (0, pos, value);

                // blockPeak has to run first: zeroNonAudioAndPeak replaces the bad sample, after
                // which there would be nothing left to ignore.
                EXPECT_EQ (truko::blockPeak (b, 2, length), 0.9f) << length << " " << pos;
                EXPECT_EQ (truko::zeroNonAudioAndPeak (b, 2, length), 0.9f) << length << " " << pos;
                EXPECT_EQ (b.getSample (0, pos), 0.0f);
                for (int ch = 0; ch < 2; ++ch)
                    EXPECT_FALSE (truko::containsNonFinite (b.getReadPointer (ch), length)) << length << " " << pos;
            }
}

// Beyond the largest input sample a finite sample is no more audio than an infinite one: the
// chain hears 0 there (and the peak leaves it out); the largest itself passes.
TEST (InputSamples, BeyondTheLargestBecomeZeroAndTheLargestPasses)
{
    const auto largest = truko::largestInputSample;
    struct Case
    {
        float value, heard;
    };
    // The third value is the very next float above the limit, which fixes the boundary exactly:
    // the limit itself passes and one step more becomes 0.
    const Case cases[] = { { largest, largest },
                           { -largest, -largest },
                           { std::nextafter (largest, 2.0f * largest), 0.0f },
                           { -2.0f * largest, 0.0f },
                           { std::numeric_limits<float>::max(), 0.0f },
                           { std::numeric_limits<float>::quiet_NaN(), 0.0f } };
    for (int length : { 1, 8, 67 })
        for (const auto& c : cases)
        {
            juce::AudioBuffer<float> b (2, length);
            b.clear();
            // A known peak in the other channel. When the tested sample is zeroed the result must
            // be 0.5, and when it passes the result is the larger of the two.
            b.setSample (1, length - 1, -0.5f);
            b.setSample (0, length / 2, c.value);
            const auto peak = truko::zeroNonAudioAndPeak (b, 2, length);
            EXPECT_EQ (b.getSample (0, length / 2), c.heard) << c.value << ", length " << length;
            EXPECT_EQ (peak, std::max (0.5f, std::abs (c.heard))) << c.value << ", length " << length;
            EXPECT_EQ (b.getSample (1, length - 1), -0.5f);
        }
}
