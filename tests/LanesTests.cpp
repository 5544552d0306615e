#include <gtest/gtest.h>

#include "engine/Lanes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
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

// Four values at a time through a lane form, each lane against the scalar form.
template <typename LaneForm, typename ScalarForm>
void expectSameChoices (const std::vector<float>& values, LaneForm&& laneForm, ScalarForm&& scalarForm, const char* what)
{
    for (size_t i = 0; i < values.size(); ++i)
        for (size_t j = 0; j < values.size(); j += 4)
        {
            float bs[4];
            for (size_t k = 0; k < 4; ++k)
                bs[k] = values[(j + k) % values.size()];
            const auto a = truko::Lanes::expand (values[i]);
            const auto result = laneForm (a, truko::lanes::quadOf (bs[0], bs[1], bs[2], bs[3]));
            for (size_t k = 0; k < 4; ++k)
                ASSERT_EQ (bitsOf (result.get (k)), bitsOf (scalarForm (values[i], bs[k])))
                    << what << " (" << values[i] << ", " << bs[k] << ")";
        }
}
} // namespace

TEST (Lanes, MaxAndMinChooseAsTheStandardOnesDo)
{
    expectSameChoices (awkwardValues(), [] (auto a, auto b) { return truko::lanes::stdMax (a, b); },
                       [] (float a, float b) { return std::max (a, b); }, "max");
    expectSameChoices (awkwardValues(), [] (auto a, auto b) { return truko::lanes::stdMin (a, b); },
                       [] (float a, float b) { return std::min (a, b); }, "min");
    expectSameChoices (awkwardValues(), [] (auto a, auto b) { return truko::lanes::stdMax (b, a); },
                       [] (float a, float b) { return std::max (b, a); }, "max, swapped");
}

TEST (Lanes, LimitChoosesAsJlimitDoes)
{
    // The bounds the engine clamps to.
    const std::pair<float, float> bounds[] = { { -1.0f, 1.0f }, { 0.0f, 1.0f }, { -3.0f, 3.0f }, { 0.0f, 1535.999f }, { 0.5f, 0.5f } };
    for (auto [lowest, highest] : bounds)
        expectSameChoices (awkwardValues(),
                           [lowest, highest] (auto, auto v) { return truko::lanes::limit (truko::Lanes::expand (lowest), truko::Lanes::expand (highest), v); },
                           [lowest, highest] (float, float v) { return juce::jlimit (lowest, highest, v); }, "limit");
}
