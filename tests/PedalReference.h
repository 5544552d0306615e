#pragma once

// The pedal written out plainly, sample by sample, with std::tanh and JUCE's IIR filters:
// the form the optimised PedalModel must match.

#include <juce_dsp/juce_dsp.h>

namespace trukotest
{
class PlainPedal
{
public:
    PlainPedal (double rate, float drive, int voicing)
        : sampleRate (rate), current (voicing), from (voicing), to (voicing), target (voicing)
    {
        const auto steps = (int) std::floor (rate * 0.03);
        driveRamp.reset (steps);
        driveRamp.setCurrentAndTargetValue (drive);
        fade.reset (steps);
        fade.setCurrentAndTargetValue (1.0f);

        using C = juce::dsp::IIR::Coefficients<float>;
        for (int ch = 0; ch < 2; ++ch)
        {
            rumble[ch].coefficients = C::makeHighPass (rate, 15.0f, 1.0f);
            bump[ch].coefficients = C::makePeakFilter (rate, 45.0f, 0.1f, std::pow (10.0f, 0.25f));
            mid[ch].coefficients = C::makePeakFilter (rate, 1500.0f, 0.707f, std::pow (10.0f, 0.1f));
            shelf[ch].coefficients = new C (1, 0, 0, 1, 0, 0);
            presence[ch].coefficients = new C (1, 0, 0, 1, 0, 0);
            air[ch].coefficients = new C (1, 0, 0, 1, 0, 0);
            for (auto* f : { &rumble[ch], &bump[ch], &mid[ch], &shelf[ch], &presence[ch], &air[ch] })
                f->reset();
        }
        updateDrive (drive);
    }

    void setTargets (float drive, int voicing) { targetDrive = drive; target = voicing; }

    void process (juce::AudioBuffer<float>& b, int start, int n, int numChannels)
    {
        if (crossfading && target != to)
        {
            current = fade.getCurrentValue() < 0.5f ? from : to;
            crossfading = false;
        }
        if (! crossfading && target != current)
        {
            from = current;
            to = target;
            fade.setCurrentAndTargetValue (0.0f);
            fade.setTargetValue (1.0f);
            crossfading = true;
            for (int ch = 0; ch < 2; ++ch)
            {
                if (to == 1) { air[ch].reset(); shelf[ch].reset(); mid[ch].reset(); presence[ch].reset(); slew[ch] = 0.0f; }
                else { rumble[ch].reset(); bump[ch].reset(); }
            }
        }

        driveRamp.setTargetValue (targetDrive);
        const bool trukoneUsed = target == 1 || (crossfading && (from == 1 || to == 1));
        if (trukoneUsed && std::abs (driveRamp.getCurrentValue() - lastDrive) > 0.01f)
            updateDrive (driveRamp.getCurrentValue());

        for (int i = start; i < start + n; ++i)
        {
            const auto g = driveRamp.getNextValue();
            const auto u = juce::jlimit (0.0f, 1.0f, g / 10.0f) / 0.45f;
            const auto l0 = juce::jlimit (0.0f, 1.0f, u);
            const auto e = std::max (u - 1.0f, 0.0f);
            const auto h = 1.0f + 1.1f * e * std::sqrt (e);
            const auto l = l0 < 0.5f ? 0.5f * l0 : 0.25f + 1.5f * (l0 - 0.5f);
            const auto o = (12.0f * l + 1.0f) * h;
            const auto H = 20.0f * l * h + 1.0f;
            const auto v = (7.0f * l + 1.0f) * h;
            const auto w = 1.0f / (0.4f * l * h + 1.0f);
            const auto t = crossfading ? fade.getNextValue() : 1.0f;

            for (int ch = 0; ch < numChannels; ++ch)
            {
                const auto x = b.getSample (ch, i);
                auto voice = [&] (int which)
                {
                    if (which == 0)
                    {
                        const auto a = juce::jlimit (-1.0f, 1.0f, bump[ch].processSample (rumble[ch].processSample (x))) * o;
                        return std::tanh (a + 0.2f * a * a - 0.6f * a * a * a + 0.4f * a * a * a * a * a) * std::pow (10.0f, -0.25f);
                    }
                    const auto m = presence[ch].processSample (mid[ch].processSample (shelf[ch].processSample (x)));
                    const auto r = 0.5f / H;
                    auto& s = slew[ch];
                    s = m < s - r ? s - r : std::min (s + r, m);
                    const auto z = s > 0.0f ? std::tanh (v * s) : std::tanh (0.7f * v * s);
                    return air[ch].processSample (l * w * z + (1.0f - l) * m) * std::pow (10.0f, 0.025f);
                };
                float y;
                if (crossfading)
                {
                    const auto yFrom = voice (from);
                    const auto yTo = voice (to);
                    y = yFrom + t * (yTo - yFrom);
                }
                else
                {
                    y = voice (current);
                }
                b.setSample (ch, i, y);
            }
        }

        if (crossfading && ! fade.isSmoothing())
        {
            current = to;
            crossfading = false;
            fade.setCurrentAndTargetValue (1.0f);
        }
    }

private:
    void updateDrive (float drive)
    {
        using C = juce::dsp::IIR::Coefficients<float>;
        const auto d = juce::jlimit (0.0f, 1.0f, drive / 10.0f);
        for (int ch = 0; ch < 2; ++ch)
        {
            *air[ch].coefficients = *C::makePeakFilter (sampleRate, 5000.0f, 0.3f, std::pow (10.0f, 3.0f * d / 20.0f));
            *presence[ch].coefficients = *C::makePeakFilter (sampleRate, 5000.0f, 0.707f, std::pow (10.0f, (3.0f * d + 2.0f) / 20.0f));
            *shelf[ch].coefficients = *C::makeLowShelf (sampleRate, 90.0f, 0.3f, std::pow (10.0f, 6.0f * d / 20.0f));
        }
        lastDrive = drive;
    }

    double sampleRate;
    juce::SmoothedValue<float> driveRamp, fade;
    int current, from, to, target;
    bool crossfading = false;
    float targetDrive = 5.0f, lastDrive = -1000.0f;
    float slew[2] = { 0.0f, 0.0f };
    juce::dsp::IIR::Filter<float> rumble[2], bump[2], mid[2], shelf[2], presence[2], air[2];
};
} // namespace trukotest
