#pragma once

#include <algorithm>

namespace truko
{
// A linear ramp that steps exactly as juce::SmoothedValue<float> does (the same operations in
// the same order, so the same values), and can also lay out its next values for a whole chunk
// in one loop without a branch per sample.
class LinearRamp
{
public:
    void reset (int numSteps) noexcept
    {
        stepsToTarget = numSteps;
        setCurrentAndTargetValue (target);
    }

    void setCurrentAndTargetValue (float value) noexcept
    {
        target = current = value;
        countdown = 0;
    }

    void setTargetValue (float value) noexcept
    {
        if (value == target)
            return;
        if (stepsToTarget <= 0)
        {
            setCurrentAndTargetValue (value);
            return;
        }
        target = value;
        countdown = stepsToTarget;
        step = (target - current) / (float) countdown;
    }

    bool isSmoothing() const noexcept { return countdown > 0; }
    float getCurrentValue() const noexcept { return current; }
    float getTargetValue() const noexcept { return target; }

    float getNextValue() noexcept
    {
        if (! isSmoothing())
            return target;
        --countdown;
        current = isSmoothing() ? current + step : target;
        return current;
    }

    float skip (int numSamples) noexcept
    {
        if (numSamples >= countdown)
        {
            setCurrentAndTargetValue (target);
            return target;
        }
        current += step * (float) numSamples;
        countdown -= numSamples;
        return current;
    }

    // values[i] = getNextValue() for i < numSamples.
    void fill (float* values, int numSamples) noexcept
    {
        const auto moving = std::max (0, std::min (numSamples, countdown - 1));
        auto value = current;
        for (int i = 0; i < moving; ++i)
        {
            value += step;
            values[i] = value;
        }
        current = value;
        countdown -= moving;

        if (moving < numSamples)
        {
            setCurrentAndTargetValue (target);   // the last step lands on the target
            std::fill (values + moving, values + numSamples, target);
        }
    }

private:
    float current = 0.0f, target = 0.0f, step = 0.0f;
    int countdown = 0, stepsToTarget = 0;
};
} // namespace truko
