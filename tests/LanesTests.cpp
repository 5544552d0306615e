#include <gtest/gtest.h>

#include "engine/Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

// The lane forms of std::max, std::min and jlimit make the scalar forms' choices exactly,
// down to which of two equal zeros they give and what they give for a number that is not one:
// the pedal's bits rest on it.
namespace
{
std::uint32_t bitsOf (float v)
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof (bits));
    return bits;
}

const std::vector<float>& awkwardValues()
{
    static const std::vector<float> values {
        0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 3.0f, -3.0f, 1.0e-40f, -1.0e-40f, 1535.999f, 1536.0f, 2.0e9f,
        -2.0e9f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
        std::nextafter (1.0f, 2.0f), std::nextafter (-1.0f, -2.0f),
    };
    return values;
}

// Every pair (a, b) through a lane form, four b at a time, each lane against the scalar form.
template <typename LaneForm, typename ScalarForm>
void expectSameChoices (LaneForm&& laneForm, ScalarForm&& scalarForm, const char* what)
{
    const auto& values = awkwardValues();
    for (float a : values)
        for (size_t j = 0; j < values.size(); j += 4)
        {
            float bs[4];
            for (size_t k = 0; k < 4; ++k)
                bs[k] = values[(j + k) % values.size()];
            const auto result = laneForm (truko::Lanes::expand (a), truko::lanes::quadOf (bs[0], bs[1], bs[2], bs[3]));
            for (size_t k = 0; k < 4; ++k)
                ASSERT_EQ (bitsOf (result.get (k)), bitsOf (scalarForm (a, bs[k]))) << what << " (" << a << ", " << bs[k] << ")";
        }
}
} // namespace

TEST (Lanes, MaxAndMinChooseAsTheStandardOnesDo)
{
    expectSameChoices ([] (auto a, auto b) { return truko::lanes::stdMax (a, b); }, [] (float a, float b) { return std::max (a, b); }, "max");
    expectSameChoices ([] (auto a, auto b) { return truko::lanes::stdMin (a, b); }, [] (float a, float b) { return std::min (a, b); }, "min");
}

TEST (Lanes, LimitChoosesAsJlimitDoes)
{
    // The bounds the engine clamps to; every awkward value, four at a time, between them.
    const std::pair<float, float> bounds[] = { { -1.0f, 1.0f }, { 0.0f, 1.0f }, { -3.0f, 3.0f }, { 0.0f, 1535.999f }, { 0.5f, 0.5f } };
    const auto& values = awkwardValues();
    for (auto [lowest, highest] : bounds)
        for (size_t j = 0; j < values.size(); j += 4)
        {
            float vs[4];
            for (size_t k = 0; k < 4; ++k)
                vs[k] = values[(j + k) % values.size()];
            const auto result = truko::lanes::limit (truko::Lanes::expand (lowest), truko::Lanes::expand (highest),
                                                     truko::lanes::quadOf (vs[0], vs[1], vs[2], vs[3]));
            for (size_t k = 0; k < 4; ++k)
                ASSERT_EQ (bitsOf (result.get (k)), bitsOf (juce::jlimit (lowest, highest, vs[k])))
                    << "limit (" << lowest << ", " << highest << ", " << vs[k] << ")";
        }
}
