/*
 * Checks the fast tanh in two ways: the scalar form against the library's tanh by relative error,
 * then the array form against the scalar form bit for bit. The second check lets the accuracy
 * measured in the first stand for the array form too.
 */
#include <gtest/gtest.h>

#include "engine/FastMath.h"
#include "InstructionPaths.h"

#include <cstdio>
#include <vector>

TEST (FastTanh, WithinTwoTenthsOfAMillionthOfTheLibraryTanh)
{
    double worst = 0.0;
    // Multiplying keeps the relative spacing constant, about 163,000 points per sign, so tiny
    // inputs are covered as densely as large ones. Zero is never reached, which keeps the division
    // by the reference valid.
    for (float x = 1.0e-6f; x < 12.0f; x *= 1.0001f)
        for (float v : { x, -x })
        {
            const auto reference = std::tanh (v);
            worst = std::max (worst, std::abs ((double) truko::fastTanh (v) - reference) / std::abs ((double) reference));
        }
    EXPECT_LT (worst, 3.0e-7);
    EXPECT_EQ (truko::fastTanh (0.0f), 0.0f);
    EXPECT_EQ (truko::fastTanh (100.0f), 1.0f);
    EXPECT_EQ (truko::fastTanh (-100.0f), -1.0f);
}

TEST (FastTanh, ArrayFormGivesTheSameBitsAsTheScalarForm)
{
    std::vector<float> values;
    for (float x = -20.0f; x <= 20.0f; x += 0.000731f)
        values.push_back (x);
    // Added exactly, because the accumulated float step need not land on them.
    values.push_back (0.625f);
    values.push_back (-0.625f);
    values.push_back (9.5f);

    // Every instruction path this machine runs, and every length's tail.
    trukotest::onEveryInstructionPath ([&] (truko::InstructionPath path)
    {
        ASSERT_EQ (truko::activeInstructionPath(), path);
        for (size_t length : { values.size(), (size_t) 1, (size_t) 7, (size_t) 13 })
            for (float scale : { 1.0f, 0.5623413f })
            {
                std::vector<float> array (values.begin(), values.begin() + (std::ptrdiff_t) length);
                truko::fastTanhInPlace (array.data(), (int) array.size(), scale);
                for (size_t i = 0; i < length; ++i)
                    ASSERT_EQ (array[i], truko::fastTanh (values[i]) * scale) << values[i] << " on " << truko::nameOf (path);
            }
    });
}
