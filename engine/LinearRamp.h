#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include <juce_core/juce_core.h>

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

    // reset (numSteps), then settled at value.
    void jumpTo (int numSteps, float value) noexcept
    {
        stepsToTarget = numSteps;
        setCurrentAndTargetValue (value);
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

    // For what follows this ramp in steps (filter coefficients): whether `value`, the ramp's
    // value now, should be taken, `last` being the value taken last. Yes a step further than
    // `tolerance`, and once the ramp rests on a value not yet taken, so what settles does not
    // depend on the steps the ramp happened to take.
    bool calledForBy (float value, float last, float tolerance) const noexcept
    {
        return std::abs (value - last) > tolerance || (! isSmoothing() && value != last);
    }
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

    // The next value, then the rest of numSamples skipped: one value for a whole chunk.
    float nextAndSkip (int numSamples) noexcept
    {
        const auto value = getNextValue();
        if (numSamples >= 2)
            skip (numSamples - 1);
        return value;
    }

    // values[i] = getNextValue() for i < numSamples.
    void fill (float* values, int numSamples) noexcept
    {
        const auto moving = addingSteps (numSamples);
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
    friend class RampGroup;

    // How many of the next numSamples values are additions of the step.
    int addingSteps (int numSamples) const noexcept { return std::max (0, std::min (numSamples, countdown - 1)); }

    float current = 0.0f, target = 0.0f, step = 0.0f;
    int countdown = 0, stepsToTarget = 0;
};

// Several ramps laid out over the same samples. Each ramp's values are those of its own fill(),
// but the additions of different ramps are interleaved in one loop: every ramp is a chain of
// dependent additions, and side by side the chains overlap instead of running one after another.
class RampGroup
{
public:
    static constexpr int capacity = 8;

    // At most capacity ramps (the signal chain adds six).
    void add (LinearRamp& ramp, float* values) noexcept
    {
        jassert (count < capacity);
        if (count < capacity)
            entries[(size_t) count++] = { &ramp, values };
    }

    // Lays out the next numSamples values of every added ramp, then empties the group.
    void fill (int numSamples) noexcept
    {
        // Ramps about to land (or already there) go last and are laid out on their own.
        const auto adding = (int) (std::partition (entries.begin(), entries.begin() + count,
                                                   [numSamples] (const Entry& e) { return e.ramp->addingSteps (numSamples) > 0; })
                                   - entries.begin());
        auto together = adding > 0 ? numSamples : 0;
        for (int e = 0; e < adding; ++e)
            together = std::min (together, entries[(size_t) e].ramp->addingSteps (numSamples));

        for (int first = 0; first < adding; first += 4)
        {
            switch (std::min (4, adding - first))
            {
                case 4: stepTogether<4> (first, together); break;
                case 3: stepTogether<3> (first, together); break;
                case 2: stepTogether<2> (first, together); break;
                default: stepTogether<1> (first, together); break;
            }
        }

        for (int e = 0; e < count; ++e)
        {
            const auto done = e < adding ? together : 0;
            entries[(size_t) e].ramp->fill (entries[(size_t) e].values + done, numSamples - done);
        }
        count = 0;
    }

private:
    template <size_t numRamps>
    void stepTogether (int first, int numSteps) noexcept
    {
        float value[numRamps], step[numRamps];
        float* values[numRamps];
        for (size_t k = 0; k < numRamps; ++k)
        {
            const auto& entry = entries[(size_t) first + k];
            value[k] = entry.ramp->current;
            step[k] = entry.ramp->step;
            values[k] = entry.values;
        }

        for (int i = 0; i < numSteps; ++i)
            for (size_t k = 0; k < numRamps; ++k)
            {
                value[k] += step[k];
                values[k][i] = value[k];
            }

        for (size_t k = 0; k < numRamps; ++k)
        {
            auto& ramp = *entries[(size_t) first + k].ramp;
            ramp.current = value[k];
            ramp.countdown -= numSteps;
        }
    }

    struct Entry
    {
        LinearRamp* ramp;
        float* values;
    };
    std::array<Entry, capacity> entries {};
    int count = 0;
};
} // namespace truko
