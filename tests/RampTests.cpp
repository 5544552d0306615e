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
        const auto rampSteps = steps (random);
        ours.reset (rampSteps);
        plain.reset (rampSteps);

        std::vector<float> laidOut (256);
        for (int i = 0; i < 400; ++i)
        {
            switch (operation (random))
            {
                case 0: { const auto v = value (random); ours.setTargetValue (v); plain.setTargetValue (v); break; }
                case 1: { const auto v = value (random); ours.setCurrentAndTargetValue (v); plain.setCurrentAndTargetValue (v); break; }
                case 2: { const auto n = length (random); ASSERT_EQ (ours.skip (n), plain.skip (n)); break; }
                case 3: ASSERT_EQ (ours.getNextValue(), plain.getNextValue()); break;
                case 4: { const auto n = steps (random) / 10; ours.reset (n); plain.reset (n); break; }
                default:
                {
                    const auto n = length (random);
                    ours.fill (laidOut.data(), n);
                    for (int k = 0; k < n; ++k)
                        ASSERT_EQ (laidOut[(size_t) k], plain.getNextValue()) << "run " << run << ", step " << i << ", value " << k;
                    break;
                }
            }
            ASSERT_EQ (ours.getCurrentValue(), plain.getCurrentValue());
            ASSERT_EQ (ours.getTargetValue(), plain.getTargetValue());
            ASSERT_EQ (ours.isSmoothing(), plain.isSmoothing());
        }
    }
}
