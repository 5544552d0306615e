#include <gtest/gtest.h>

#include "engine/PedalKernel.h"
#include "InstructionPaths.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using truko::InstructionPath;

// A signal that mostly creeps (neighbours closer than the shaper's own resolution, as at the
// higher rates) with a jump now and then, and gains that differ from stretch to stretch.
std::vector<float> creepingWithJumps (int n)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = 0.9f * std::sin (0.013f * (float) i) + (i % 37 == 0 ? 0.5f : 0.0f) - (i % 53 == 0 ? 0.7f : 0.0f);
    return x;
}

std::vector<float> gainsFor (int count)
{
    std::vector<float> gains ((size_t) count);
    for (int g = 0; g < count; ++g)
        gains[(size_t) g] = 0.5f + 4.0f * (float) ((g * 7) % 11) / 10.0f;
    return gains;
}

}

// A call whose drive moves (a gain per few samples) gives exactly what the same samples give
// when each stretch is a call of its own: the stretches do not reach into one another, on any
// instruction path, whatever the stretch length against the loops' width.
TEST (TrukoShaperAntialiased, ACallWithManyGainsIsTheCallsItSplitsInto)
{
    trukotest::onEveryInstructionPath ([] (InstructionPath path)
    {
        for (int samplesPerGain : { 2, 4, 6, 8, 12, 16 })
        {
            const int n = samplesPerGain * 16;
            const auto input = creepingWithJumps (n);
            const auto gains = gainsFor (n / samplesPerGain);

            truko::TrukoShaperAntialiased whole, pieces;
            auto together = input;
            whole.setGains (gains.data(), (int) gains.size());
            whole.process (0, together.data(), n, samplesPerGain);

            auto apart = input;
            for (int g = 0; g * samplesPerGain < n; ++g)
            {
                pieces.setGains (&gains[(size_t) g], 1);
                pieces.process (0, apart.data() + g * samplesPerGain, samplesPerGain, samplesPerGain);
            }

            for (int i = 0; i < n; ++i)
                ASSERT_EQ (together[(size_t) i], apart[(size_t) i])
                    << truko::nameOf (path) << ", " << samplesPerGain << " samples per gain, sample " << i;
        }
    });
}

// Each output is the mean of the shaper over the line from the sample before: close
// neighbours (where the two antiderivatives would cancel) get the shaper at their middle.
TEST (TrukoShaperAntialiased, CloseNeighboursGiveTheShaperAtTheirMiddle)
{
    trukotest::onEveryInstructionPath ([] (InstructionPath path)
    {
        truko::TrukoShaperAntialiased shaper;
        const float gain = 2.0f;
        shaper.setGains (&gain, 1);
        std::vector<float> x (40);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = 0.3f + 0.001f * (float) i;   // neighbours 0.002 apart in the shaper's scale
        auto y = x;
        shaper.process (0, y.data(), (int) y.size(), (int) y.size());
        for (size_t i = 1; i < x.size(); ++i)
            ASSERT_EQ (y[i], truko::trukoShape (gain * (x[i - 1] + x[i]) * 0.5f)) << truko::nameOf (path) << ", sample " << i;
    });
}

// A sample that is not a number (an overflow upstream) gives a sample that is not one, never a
// read outside the antiderivative's table; the samples after it are shaped as before. (Under
// the address sanitizer a read outside the table stops the run.)
TEST (TrukoShaperAntialiased, ANumberThatIsNotOneReadsNothingOutsideTheTable)
{
    trukotest::onEveryInstructionPath ([] (InstructionPath path)
    {
        const int n = 64;
        const auto clean = creepingWithJumps (n);
        const float gain = 3.0f;
        for (float bad : { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN() })
            for (int at : { 0, 5, 13, 40 })
            {
                truko::TrukoShaperAntialiased withBad, reference;
                withBad.setGains (&gain, 1);
                reference.setGains (&gain, 1);
                auto broken = clean;
                broken[(size_t) at] = bad;
                withBad.process (0, broken.data(), n, n);
                auto expected = clean;
                reference.process (0, expected.data(), n, n);

                // The means over the lines that touch it are not numbers; two samples on, the
                // output is what the clean signal gives.
                for (int i = at + 2; i < n; ++i)
                    ASSERT_EQ (broken[(size_t) i], expected[(size_t) i]) << truko::nameOf (path) << ", bad at " << at << ", sample " << i;
            }
    });
}
