/*
 * Runs a two-channel overdrive one sample at a time, as a reference for comparison. A caller
 * passes drive and voicing to setTargets and then calls process, which first settles any change of
 * voicing, then redesigns the drive-dependent filters, then sends each sample through one voice,
 * or through both during a crossfade. Filter states, slew and busy carry over between calls, so
 * audio has to arrive in order. Filters are redesigned at most once per call, so the output also
 * depends on how the audio is cut into calls.
 */
#pragma once

// The pedal written out plainly, sample by sample, with std::tanh and JUCE's IIR filters
// (designed in single precision, run in double where their poles lie close to z = 1): the form the optimised PedalModel must match.

#include <juce_dsp/juce_dsp.h>

namespace trukotest
{
// A JUCE biquad designed in single precision and run in double.
struct WideFilter
{
    juce::dsp::IIR::Filter<double> filter;

    // JUCE keeps a biquad as b0, b1, b2, a1, a2 with a0 divided out, hence the literal 1.0 for a0.
    // Five values are read, so c must be second order. The filter's state is left alone, so a
    // redesign does not interrupt the signal.
    void design (const juce::dsp::IIR::Coefficients<float>& c)
    {
        const auto* r = c.getRawCoefficients();
        filter.coefficients = new juce::dsp::IIR::Coefficients<double> (r[0], r[1], r[2], 1.0, r[3], r[4]);
    }
    void reset() { filter.reset(); }
    double processSample (double x) { return filter.processSample (x); }
};

// The same designed and run in single precision (the sections whose poles lie well inside).
struct NarrowFilter
{
    juce::dsp::IIR::Filter<float> filter;

    void design (const juce::dsp::IIR::Coefficients<float>& c) { filter.coefficients = new juce::dsp::IIR::Coefficients<float> (c); }
    void reset() { filter.reset(); }
    float processSample (float x) { return filter.processSample (x); }
};

// Voicing must be 0 or 1: voice() takes anything but 0 as the second voice, while the resets and
// the drive tracking test for 1. The state arrays hold two channels, so numChannels may not exceed
// 2.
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
            rumble[ch].design (*C::makeHighPass (rate, 15.0f, 1.0f));
            bump[ch].design (*C::makePeakFilter (rate, 45.0f, 0.1f, std::pow (10.0f, 0.25f)));
            mid[ch].design (*C::makePeakFilter (rate, 1500.0f, 0.707f, std::pow (10.0f, 0.1f)));
            // A second-order pass-through gives reset() the right order to size the state for;
            // updateDrive below then puts in the real curves.
            for (auto* f : { &shelf[ch], &presence[ch] })
                f->design (C (1, 0, 0, 1, 0, 0));
            air[ch].design (C (1, 0, 0, 1, 0, 0));
            for (auto* f : { &rumble[ch], &bump[ch], &shelf[ch], &mid[ch], &presence[ch] })
                f->reset();
            air[ch].reset();
        }
        updateDrive (drive);
    }

    // Takes effect at the next process call. Until it is called, targetDrive is 5, and the ramp
    // heads there whatever drive the constructor was given.
    void setTargets (float drive, int voicing) { targetDrive = drive; target = voicing; }

    void process (juce::AudioBuffer<float>& b, int start, int n, int numChannels)
    {
        // A new target during a crossfade ends it at the nearer voice. Going 0 to 1 with the fade
        // at 0.3, a return to 0 makes current 0 and no new fade starts; at 0.7 current becomes 1
        // and a fade back to 0 begins.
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
                // The incoming voice has not been run while unused, so its old state is cleared;
                // the outgoing voice keeps its state and fades without a jump.
                if (to == 1) { air[ch].reset(); shelf[ch].reset(); mid[ch].reset(); presence[ch].reset(); slew[ch] = busy[ch] = 0.0; }
                else { rumble[ch].reset(); bump[ch].reset(); }
            }
        }

        driveRamp.setTargetValue (targetDrive);
        // Only voice 1 uses the drive-dependent filters, so lastDrive may go stale under voice 0
        // and is caught up here. A moving drive is followed in steps of over 0.01, and resting
        // makes sure the final value is designed exactly.
        const bool trukoneUsed = target == 1 || (crossfading && (from == 1 || to == 1));
        const auto resting = ! driveRamp.isSmoothing() && driveRamp.getCurrentValue() != lastDrive;
        if (trukoneUsed && (std::abs (driveRamp.getCurrentValue() - lastDrive) > 0.01f || resting))
            updateDrive (driveRamp.getCurrentValue());

        for (int i = start; i < start + n; ++i)
        {
            const auto g = driveRamp.getNextValue();
            const auto u = juce::jlimit (0.0f, 1.0f, g / 10.0f) / 0.45f;
            const auto l0 = juce::jlimit (0.0f, 1.0f, u);
            const auto e = std::max (u - 1.0f, 0.0f);
            const auto h = 1.0f + 1.1f * e * std::sqrt (e);
            // Two straight pieces that meet at 0.25 when l0 is 0.5 and reach 1 when l0 is 1. Drive
            // 2.25 gives u = 0.5, l = 0.25, H = 6; drive 4.5 gives u = 1, l = 1, H = 21. Above 4.5
            // only h grows.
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
                        // The clamp comes before the gain, so a stays within ±o. The squared term
                        // bends the halves differently: a = 0.5 gives 0.4875 before the tanh, a =
                        // -0.5 gives -0.3875.
                        const auto a = juce::jlimit (-1.0f, 1.0f, (float) bump[ch].processSample (rumble[ch].processSample (x))) * o;
                        return std::tanh (a + 0.2f * a * a - 0.6f * a * a * a + 0.4f * a * a * a * a * a) * std::pow (10.0f, -0.25f);
                    }
                    const auto m = (float) presence[ch].processSample (mid[ch].processSample (shelf[ch].processSample (x)));
                    const auto r = 0.5f / H;
                    auto& s = slew[ch];
                    // In double precision; while it has fallen short on nearly every sample of
                    // the last 10 ms or so, it is pulled towards the input with a time
                    // constant of 25 ms.
                    const double limited = m < s - r ? s - r : std::min (s + r, (double) m);
                    // busy is a running share of limited samples. Starting from 0 with every
                    // sample limited, it passes 0.9 after about 23 ms (10 ms times ln 10).
                    busy[ch] = busy[ch] + memory * ((limited == m ? 0.0 : 1.0) - busy[ch]);
                    s = limited + (busy[ch] > 0.9 ? settle : 0.0) * (m - limited);
                    const auto z = s > 0.0 ? std::tanh (v * (float) s) : std::tanh (0.7f * v * (float) s);
                    return air[ch].processSample (l * w * z + (1.0f - l) * m) * std::pow (10.0f, 0.025f);
                };
                float y;
                if (crossfading)
                {
                    // Each call advances its voice's filters, so a voice is run exactly once per
                    // sample and channel.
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
        // Drive 5 gives d = 0.5: air +1.5 dB, presence +3.5 dB, shelf +3 dB.
        const auto d = juce::jlimit (0.0f, 1.0f, drive / 10.0f);
        for (int ch = 0; ch < 2; ++ch)
        {
            air[ch].design (*C::makePeakFilter (sampleRate, 5000.0f, 0.3f, std::pow (10.0f, 3.0f * d / 20.0f)));
            presence[ch].design (*C::makePeakFilter (sampleRate, 5000.0f, 0.707f, std::pow (10.0f, (3.0f * d + 2.0f) / 20.0f)));
            shelf[ch].design (*C::makeLowShelf (sampleRate, 90.0f, 0.3f, std::pow (10.0f, 6.0f * d / 20.0f)));
        }
        lastDrive = drive;
    }

    double sampleRate;
    juce::SmoothedValue<float> driveRamp, fade;
    int current, from, to, target;
    bool crossfading = false;
    float targetDrive = 5.0f, lastDrive = -1000.0f;
    double slew[2] = { 0.0, 0.0 }, busy[2] = { 0.0, 0.0 };
    // Both initialisers read sampleRate, which must therefore stay declared above them.
    const double settle = -std::expm1 (-1.0 / (0.025 * sampleRate)), memory = -std::expm1 (-1.0 / (0.01 * sampleRate));
    WideFilter rumble[2], bump[2], shelf[2], mid[2], presence[2];
    NarrowFilter air[2];
};
} // namespace trukotest
