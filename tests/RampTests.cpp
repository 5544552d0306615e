/*
 * Compares the project's ramps with juce::SmoothedValue by driving both through the same random
 * operations and requiring identical floats. The first test mixes the operations on a single ramp,
 * and the second fills several ramps through a group and follows each with its own plain
 * counterpart. Fixed seeds make a failure repeatable, and the messages name the run and position
 * where the two part.
 */
#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/LinearRamp.h"

#include <random>

// The ramp must step exactly as the framework's linear smoothed value: every chunk-wide
// layout, skip and retarget, in any order, gives the same values.
TEST (LinearRamp, StepsExactlyAsTheFrameworkSmoothedValue)
{
    std::mt19937 random (4242);
    std::uniform_int_distribution<int> operation (0, 5), length (0, 200), steps (0, 2000);
    std::uniform_real_distribution<float> value (-12.0f, 12.0f);

    for (int run = 0; run < 50; ++run)
    {
        truko::LinearRamp ours;
        juce::SmoothedValue<float> plain;
        // Drawn once and given to both sides, as are the values below; a separate draw for each
        // would make them differ at once. Zero steps is possible and makes a new target take
        // effect immediately.
        const auto rampSteps = steps (random);
        ours.reset (rampSteps);
        plain.reset (rampSteps);

        // Lengths go up to 200, so 256 values are enough for every fill.
        std::vector<float> laidOut (256);
        for (int i = 0; i < 400; ++i)
        {
            switch (operation (random))
            {
                case 0: { const auto v = value (random); ours.setTargetValue (v); plain.setTargetValue (v); break; }
                case 1: { const auto v = value (random); ours.setCurrentAndTargetValue (v); plain.setCurrentAndTargetValue (v); break; }
                case 2: { const auto n = length (random); ASSERT_EQ (ours.skip (n), plain.skip (n)); break; }
                case 3: ASSERT_EQ (ours.getNextValue(), plain.getNextValue()); break;
                // Resetting the plain ramp in mid-glide jumps it to its target, so ours must drop
                // the rest of the glide as well. The length becomes 0 to 200 steps.
                case 4: { const auto n = steps (random) / 10; ours.reset (n); plain.reset (n); break; }
                default:
                {
                    const auto n = length (random);
                    // A whole run is laid out at once but must equal n single steps, including n =
                    // 0, which may neither write nor advance.
                    ours.fill (laidOut.data(), n);
                    for (int k = 0; k < n; ++k)
                        ASSERT_EQ (laidOut[(size_t) k], plain.getNextValue()) << "run " << run << ", step " << i << ", value " << k;
                    break;
                }
            }
            // The state is compared after every operation, so a drift is caught where it starts
            // and not at some later read.
            ASSERT_EQ (ours.getCurrentValue(), plain.getCurrentValue());
            ASSERT_EQ (ours.getTargetValue(), plain.getTargetValue());
            ASSERT_EQ (ours.isSmoothing(), plain.isSmoothing());
        }
    }
}

TEST (RampGroup, LaysOutEachRampAsItsOwnFillWould)
{
    // Groups of one to eight ramps at different points of their ramps: landing within the
    // chunk, already landed, just retargeted, never moving.
    std::mt19937 random (77);
    std::uniform_int_distribution<int> rampCount (1, truko::RampGroup::capacity), steps (0, 300), length (1, 128);
    std::uniform_real_distribution<float> value (-3.0f, 3.0f);

    for (int run = 0; run < 300; ++run)
    {
        const auto count = (size_t) rampCount (random);
        std::vector<truko::LinearRamp> ours (count);
        std::vector<juce::SmoothedValue<float>> plain (count);
        std::vector<std::vector<float>> values (count, std::vector<float> (128));
        for (size_t r = 0; r < count; ++r)
        {
            const auto n = steps (random);
            ours[r].reset (n);
            plain[r].reset (n);
            const auto v = value (random);
            ours[r].setTargetValue (v);
            plain[r].setTargetValue (v);
            // Skips 0 to 150 steps of a ramp 0 to 300 long, so some ramps start in mid-glide and
            // others have already landed.
            const auto done = steps (random) / 2;
            ours[r].skip (done);
            plain[r].skip (done);
        }

        for (int chunk = 0; chunk < 6; ++chunk)
        {
            // The group is rebuilt for each chunk, while the ramps and their output arrays live on
            // outside it.
            truko::RampGroup group;
            for (size_t r = 0; r < count; ++r)
                group.add (ours[r], values[r].data());
            // At most 128, the size of each output array.
            const auto n = length (random);
            group.fill (n);
            for (size_t r = 0; r < count; ++r)
            {
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (values[r][(size_t) i], plain[r].getNextValue()) << "run " << run << ", ramp " << r << ", value " << i;
                // fill must also leave each ramp itself advanced by n steps, because the next
                // chunk carries on from there.
                ASSERT_EQ (ours[r].getCurrentValue(), plain[r].getCurrentValue());
                ASSERT_EQ (ours[r].isSmoothing(), plain[r].isSmoothing());
            }
        }
    }
}
