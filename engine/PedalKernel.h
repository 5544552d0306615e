#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/Chunk.h"
#include "engine/FastMath.h"
#include "engine/Lanes.h"

// The pedal's nonlinear kernel: TRUKO's shaper, TRUKONE's slew limiter and saturator. The
// pedal runs them sample by sample at the host rate (the plain forms), or at a multiple of it
// between resampling filters (the anti-aliased forms, which make the same curves without the
// corners that fold back). Both forms are built on the definitions here.
namespace truko
{
// TRUKO saturator: a polynomial into tanh (the polynomial is the part before the tanh).
// Written once for a sample and for lanes of samples.
template <typename Value>
inline Value trukoPolynomial (Value a) noexcept
{
    const auto a2 = a * a;
    const auto a3 = a2 * a;
    const auto a5 = a3 * a2;
    return a + a2 * 0.2f - a3 * 0.6f + a5 * 0.4f;
}

inline float trukoShape (float a) noexcept { return fastTanh (trukoPolynomial (a)); }

// TRUKONE slew limiter: the state moves towards m by at most r per sample. The pedal runs it
// with both channels side by side, in double precision, with a settle rule. A limiter that
// keeps falling short of a loud high tone would otherwise keep whatever offset its history left
// it for as long as the tone lasts (its up and down steps balance on the sample grid), and the
// same settings would not give the same sound. So while it has fallen short on nearly every
// sample of the last few milliseconds (`busy`, a running share, above 0.9), it also closes the
// share `settle` of the distance it falls short by. Music lets it reach its input often and is
// left as it was; a steady tone loses the offset within a quarter second. Wherever it reaches
// the input it takes m exactly, as the plain limiter (processQuiet) does.
struct SlewLimiterLanes
{
    WideLanes value;   // the limited signal
    WideLanes busy;    // the running share of samples on which it fell short

    void reset() noexcept { value = busy = WideLanes::expand (0.0); }

    // How many samples a quiet check holds for.
    static constexpr int checkLength = 16;

    struct Settling
    {
        WideLanes settle, memory;
        double quiet = 0.0;   // below this share at a chunk's start, no pull can start within it
    };

    WideLanes process (WideLanes m, WideLanes r, const Settling& s) noexcept
    {
        const auto zero = WideLanes::expand (0.0);
        const auto limited = limit (m, r);
        // The share and the pull both ways (fell short or not), from the last share alone, so
        // that the next value waits for the compares rather than for the share's own update.
        const auto reached = reachedInput (m, r);
        const auto busyIfShort = busy + s.memory * (WideLanes::expand (1.0) - busy);
        const auto busyIfReached = busy + s.memory * (zero - busy);
        const auto pullIfShort = lanes::select (WideLanes::greaterThan (busyIfShort, WideLanes::expand (0.9)), s.settle, zero);
        const auto pullIfReached = lanes::select (WideLanes::greaterThan (busyIfReached, WideLanes::expand (0.9)), s.settle, zero);
        busy = lanes::select (reached, busyIfReached, busyIfShort);
        const auto pull = lanes::select (reached, pullIfReached, pullIfShort);
        value = limited + pull * (m - limited);
        return value;
    }

    // The same where no pull can start (a chunk that begins below the `quiet` share): the
    // plain limiter, with the share kept up to date.
    WideLanes processQuiet (WideLanes m, WideLanes r, const Settling& s) noexcept
    {
        const auto reached = reachedInput (m, r);
        busy = busy + s.memory * (lanes::select (reached, WideLanes::expand (0.0), WideLanes::expand (1.0)) - busy);
        value = limit (m, r);
        return value;
    }

    bool isQuiet (const Settling& s) const noexcept { return busy.get (0) < s.quiet && busy.get (1) < s.quiet; }

    // The settle rule's timing at a sample rate: the running share remembers about 10 ms, and
    // the pull has a time constant of 25 ms.
    static Settling settlingAt (double sampleRate, int chunkLength) noexcept
    {
        const auto memory = -std::expm1 (-1.0 / (0.01 * sampleRate));
        // The share rises fastest when the limiter falls short on every sample:
        // 1 − share shrinks by (1 − memory) a sample.
        const auto quiet = 1.0 - 0.1 / std::pow (1.0 - memory, (double) chunkLength) - 1.0e-9;
        return { WideLanes::expand (-std::expm1 (-1.0 / (0.025 * sampleRate))), WideLanes::expand (memory), quiet };
    }

private:
    // m < value − r ? value − r : min (m, value + r), as a max of a min: the same choices with
    // the x86 instructions' rules (see lanes::limit).
    WideLanes limit (WideLanes m, WideLanes r) const noexcept { return WideLanes::max (value - r, WideLanes::min (m, value + r)); }

    // Where the limiter takes m itself: m within [value − r, value + r] (not where m is not a
    // number, which it never takes).
    WideLanes::vMaskType reachedInput (WideLanes m, WideLanes r) const noexcept
    {
        return WideLanes::greaterThanOrEqual (m, value - r) & WideLanes::lessThanOrEqual (m, value + r);
    }
};

// TRUKONE saturator: softer on the negative side (the argument of its tanh).
inline float trukoneArgument (float v, float s) noexcept
{
    return s > 0.0f ? v * s : 0.7f * v * s;
}

inline Lanes trukoneArgument (float v, Lanes s) noexcept
{
    return lanes::select (Lanes::greaterThan (s, Lanes::expand (0.0f)), s * v, s * (0.7f * v));
}

inline float trukoneShape (float v, float s) noexcept { return fastTanh (trukoneArgument (v, s)); }

//==============================================================================
// TRUKO's shaper f(x) = tanh (p (o · clamp (x, −1, 1))), anti-aliased to first order: each
// output is the mean of f over the straight line between two neighbouring inputs, from an
// antiderivative of the shaper (tabulated, since it has none in closed form). The mean sits
// half a sample behind the inputs.
class TrukoShaperAntialiased
{
public:
    TrukoShaperAntialiased();
    void reset() noexcept { previous.fill (0.0f); }

    // The saturator gain o of each host sample of a chunk (count ≤ maxChunkSamples), for every
    // channel's process() that follows.
    void setGains (const float* gains, int count) noexcept;

    // One channel's samples at the high rate, in place, each gain of setGains() held for
    // `samplesPerGain` samples. The output is before the trim.
    void process (int channel, float* samples, int numSamples, int samplesPerGain) noexcept;

    // What the antiderivative needs of a gain: o, 1 / o and the shaper's slopes beyond the clamp.
    struct GainTerms
    {
        float gain = 1.0f, inverseGain = 1.0f, slopeTop = 0.0f, slopeBottom = 0.0f;
    };

private:
    std::array<GainTerms, maxChunkSamples> gainTerms {};
    static constexpr int maxSamples = maxChunkSamples * 16;
    std::array<float, 2> previous {};
    // Work space for one call (on the heap, made once): the inputs with the one before in
    // front, the antiderivative at each, the means, and where neighbours lie close, their
    // places and the arguments of the tanh there.
    std::vector<float> inputs, integrals, means, closeArguments;
    std::vector<int> closeIndices;
};

// TRUKONE's slew limiter and the argument of its saturator, anti-aliased: the input is read as straight lines between its
// samples, the limited signal moves on those lines continuously (where it catches up with the
// input, or turns, is solved inside the interval), and each corner it makes between samples is
// rounded by a two-point polyBLAMP residual on the samples either side. The residual of the
// later corner reaches back one sample, so the output is one sample late.
class TrukoneSlewAntialiased
{
public:
    void reset() noexcept { channels.fill ({}); }

    // One channel's samples at the high rate, in place: the saturator's argument (before its
    // tanh) of the limited signal, one sample late. `steps` holds the largest move per
    // high-rate sample and `gains` the saturator gain v for every host sample, each held for
    // `samplesPerStep` samples.
    void process (int channel, float* samples, int numSamples, const float* steps, const float* gains,
                  int samplesPerStep) noexcept;

private:
    struct State
    {
        float value = 0.0f;        // the limited signal at the last sample
        float input = 0.0f;        // the input at the last sample
        float residual = 0.0f;     // what the corners so far add to the last sample
        float gain = 1.0f;         // the saturator gain of the last sample
        bool tracking = true;      // whether it followed the input there
    };
    std::array<State, 2> channels {};
};
} // namespace truko
