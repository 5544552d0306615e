#pragma once

#include <array>

#include "engine/Chunk.h"
#include "engine/Lanes.h"

namespace truko
{
// The two filters of ITU-R BS.1770's K-weighting (a high shelf of +4 dB above 1.5 kHz and a
// high-pass at 38 Hz) at any rate, for four signals side by side, up to a constant gain:
// process() gives the weighted signal divided by gain(), which is one multiplication a sample
// fewer (what is measured here is a ratio of energies, and the gate scales by gain()^2).
class KWeighting
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;

    Lanes process (Lanes x) noexcept
    {
        const auto shelved = shelf.process (x);
        return highPass.process (shelved);
    }

    // What the weighted signal is over what process() gives.
    double gain() const noexcept { return shelfGain; }

private:
    // Direct form I, as few operations as the coefficients allow, since with four signals and
    // two sections a sample, the count of operations is what sets the pace. The feedback half,
    // the same in both sections: ordered so that only one product and one subtraction wait for
    // the previous output.
    struct Poles
    {
        Lanes a1, a2, y1, y2;

        // From the bilinear transform's k = tan (π f0 / rate) and the quality q.
        void design (double k, double q) noexcept;

        Lanes process (Lanes feedforward) noexcept
        {
            const auto y = (feedforward - a2 * y2) - a1 * y1;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    struct Shelf
    {
        Lanes b1, b2, x1, x2;   // b0 is one (its gain is taken out)
        Poles poles;

        Lanes process (Lanes x) noexcept
        {
            const auto y = poles.process (x + b1 * x1 + b2 * x2);
            x2 = x1;
            x1 = x;
            return y;
        }
    };
    struct HighPass
    {
        Lanes x1, d1;           // zeros (1, -2, 1): x - 2 x1 + x2 = d - d1
        Poles poles;

        Lanes process (Lanes x) noexcept
        {
            const auto d = x - x1;
            const auto y = poles.process (d - d1);
            d1 = d;
            x1 = x;
            return y;
        }
    };
    Shelf shelf {};
    HighPass highPass {};
    double shelfGain = 1.0;
};

// Auto Level: a gain behind the pedal stage that keeps the loudness of what the stage gives
// equal to the loudness of what it was given, as people hear loudness (BS.1770: K-weighted,
// the channels' powers summed), so that Drive changes the tone and not the level.
//
// Both signals are measured in steps of 100 ms. The gain is the ratio of their energies over
// the last 3 s of steps in which the input was above the gate: quieter than -70 LUFS, or 20 LU
// below the input's recent loudness (its last 3 s above -70 LUFS), a step is left out, so
// pauses, fade-outs and tails neither move the gain nor count, while a quieter passage is
// followed once its loudness is the recent one. The gain moves once a step, in a straight line
// over the next step, so it never jumps. While the pedal stage's settings move (a Drive sweep,
// a switch), only the newest 200 ms count, so the gain follows within a fraction of a second;
// once they rest the window grows back to 3 s, so that music does not make it pump.
//
// One gain for both channels; no latency; sample by sample, so while the settings hold still
// the same at every block size (while they move, the steps the chain's blocks find them moving
// in count as moving).
class AutoLevel
{
public:
    static constexpr double stepSeconds = 0.1;
    static constexpr int windowSteps = 30;          // 3 s
    static constexpr int movingWindowSteps = 2;     // 200 ms
    static constexpr float absoluteGateLufs = -70.0f;
    static constexpr float relativeGateLu = -20.0f;
    static constexpr float maxBoostDb = 24.0f, maxCutDb = -40.0f;

    void prepare (double sampleRate);
    // Forgets what it measured: the gain is one again.
    void reset() noexcept;

    // Switched on: it measures from scratch, from the gain it has (one, unless it was switched
    // off less than 30 ms ago). Switched off, the gain glides back to one in 30 ms; after that
    // the stage is left alone until it is switched on again.
    void setEnabled (bool shouldBeOn) noexcept;
    // Whether process() must be called (on, or gliding back to one).
    bool isActive() const noexcept { return enabled || gain != 1.0f; }

    // One chunk of up to maxChunkSamples: `input` holds what the pedal stage was given,
    // `output` what it gave, which gets the gain in place. settingsMoving: the stage's settings
    // were moving at the chunk's start or end.
    void process (const float* const* input, float* const* output, int numChannels, int n, bool settingsMoving) noexcept;

    // The gain applied now, in dB (for display).
    float currentGainDb() const noexcept;

private:
    void endStep() noexcept;
    void forgetMeasurements() noexcept;
    void startGlide (float target, int samples) noexcept;
    void applyGain (float* left, float* right, int n) noexcept;

    KWeighting weighting;
    int stepLength = 4410, offGlideLength = 1323;
    int channels = 2;
    bool enabled = false;

    // The step being measured.
    int stepPosition = 0;
    Lanes stepEnergy = Lanes::expand (0.0f);   // {input L, input R, output L, output R}
    bool movedThisStep = false;

    // The steps that count, newest last; energies as mean squares.
    struct Step
    {
        double input = 0.0, output = 0.0;
    };
    std::array<Step, windowSteps> window {};
    int windowStart = 0, windowCount = 0;

    // The input's energy in its last steps above the absolute gate (the relative gate's
    // reference), newest last.
    std::array<double, windowSteps> recentInput {};
    int recentStart = 0, recentCount = 0;

    // The gain now, and its glide towards the newest target: a straight line whose every value
    // depends only on how far into the glide a sample is (not on how the audio came in blocks).
    float gain = 1.0f, target = 1.0f, glideFrom = 1.0f, glideStep = 0.0f;
    int glideLength = 0, glidePosition = 0;
};
} // namespace truko
