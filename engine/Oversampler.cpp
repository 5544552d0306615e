#include "engine/Oversampler.h"

#include <algorithm>
#include <cmath>

#include "engine/Lanes.h"

namespace truko
{
namespace
{
    // The zeroth-order modified Bessel function of the first kind, by its series.
    double besselI0 (double x)
    {
        double sum = 1.0, term = 1.0;
        const auto quarterSquare = x * x / 4.0;
        for (int k = 1; k < 60; ++k)
        {
            term *= quarterSquare / (double) (k * k);
            sum += term;
            if (term < sum * 1.0e-17)
                break;
        }
        return sum;
    }

    // Kaiser's estimates: the length a windowed-sinc filter needs for a transition of
    // `transition` (radians per sample) and the window's shape for an attenuation.
    int kaiserLength (double attenuationDb, double transition)
    {
        return (int) std::ceil ((attenuationDb - 7.95) / (2.285 * transition)) + 1;
    }

    double kaiserBeta (double attenuationDb)
    {
        return attenuationDb > 50.0 ? 0.1102 * (attenuationDb - 8.7)
                                    : 0.5842 * std::pow (attenuationDb - 21.0, 0.4) + 0.07886 * (attenuationDb - 21.0);
    }

    // acc[k] += Σ taps[j] · x[k − j] for four consecutive k, the newest sample at x.
    inline Lanes firFour (const float* taps, int numTaps, const float* newest) noexcept
    {
        auto acc = Lanes::expand (0.0f);
        for (int j = 0; j < numTaps; ++j)
            acc = acc + lanes::loadUnaligned (newest - j) * taps[j];
        return acc;
    }

    // Where the audible band must stay clean, for a host rate.
    struct Edges
    {
        double firstPass;        // pass edge of the first stage (Hz)
        double firstAttenuation, laterAttenuation;
    };

    Edges edgesFor (double hostRate, ResamplingQuality quality)
    {
        // The share of the host's band kept flat: 19 or 20 kHz at 44.1 kHz, and at most that
        // many hertz at higher rates.
        if (quality == ResamplingQuality::render)
            return { std::min (20000.0, hostRate * (20000.0 / 44100.0)), 80.0, 80.0 };
        return { std::min (19000.0, hostRate * (19000.0 / 44100.0)), 70.0, 60.0 };
    }
}

//==============================================================================
void HalfbandStage::design (double rate, double passEdge, double attenuationDb)
{
    const auto stopEdge = rate / 2.0 - passEdge;
    const auto transition = 2.0 * juce::MathConstants<double>::pi * (stopEdge - passEdge) / rate;
    auto length = std::max (3, kaiserLength (attenuationDb, transition));
    while (length % 4 != 3)
        ++length;
    halfTaps = std::min (maxTaps / 2, (length + 1) / 4);
    length = 4 * halfTaps - 1;

    const auto beta = kaiserBeta (attenuationDb);
    const auto centre = (length - 1) / 2;
    const auto i0Beta = besselI0 (beta);
    taps.fill (0.0f);
    for (int m = 0; m < 2 * halfTaps; ++m)
    {
        // Tap 2m of the whole filter; its distance from the centre is odd.
        const auto n = 2 * m - centre;
        const auto ratio = 2.0 * (double) (2 * m) / (double) (length - 1) - 1.0;
        const auto window = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - ratio * ratio))) / i0Beta;
        const auto x = juce::MathConstants<double>::pi * n / 2.0;
        taps[(size_t) m] = (float) (0.5 * std::sin (x) / x * window);
    }
    reset();
}

void HalfbandStage::reset() noexcept
{
    for (auto* lines : { &upLine, &evenLine, &oddLine })
        for (auto& line : *lines)
            std::fill (line.samples.begin(), line.samples.begin() + maxHistory, 0.0f);
}

void HalfbandStage::up (int channel, const float* in, float* out, int n) noexcept
{
    // The line holds the last 2K − 1 inputs, then this call's: x[i] is at history + i.
    auto& line = upLine[(size_t) channel].samples;
    const auto history = maxHistory;
    std::copy (in, in + n, line.begin() + history);

    const auto numTaps = 2 * halfTaps;
    const auto* x = line.data() + history;
    // Even outputs: the filtering phase, twice (the zero-stuffing halves the level).
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        alignas (16) float four[4];
        (firFour (taps.data(), numTaps, x + i) * 2.0f).copyToRawArray (four);
        for (int k = 0; k < 4; ++k)
            out[2 * (i + k)] = four[k];
    }
    for (; i < n; ++i)
    {
        float acc = 0.0f;
        for (int j = 0; j < numTaps; ++j)
            acc += taps[(size_t) j] * x[i - j];
        out[2 * i] = 2.0f * acc;
    }
    // Odd outputs: the input, K − 1 samples late (the centre tap).
    for (i = 0; i < n; ++i)
        out[2 * i + 1] = x[i - (halfTaps - 1)];

    std::copy (line.begin() + n, line.begin() + n + history, line.begin());
}

void HalfbandStage::down (int channel, const float* in, float* out, int n) noexcept
{
    auto& even = evenLine[(size_t) channel].samples;
    auto& odd = oddLine[(size_t) channel].samples;
    const auto history = maxHistory;
    for (int i = 0; i < n; ++i)
    {
        even[(size_t) (history + i)] = in[2 * i];
        odd[(size_t) (history + i)] = in[2 * i + 1];
    }

    const auto numTaps = 2 * halfTaps;
    const auto* e = even.data() + history;
    const auto* o = odd.data() + history;
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const auto centre = lanes::loadUnaligned (o + i - halfTaps) * 0.5f;
        alignas (16) float four[4];
        (firFour (taps.data(), numTaps, e + i) + centre).copyToRawArray (four);
        std::copy (four, four + 4, out + i);
    }
    for (; i < n; ++i)
    {
        float acc = 0.0f;
        for (int j = 0; j < numTaps; ++j)
            acc += taps[(size_t) j] * e[i - j];
        out[i] = acc + 0.5f * o[i - halfTaps];
    }

    std::copy (even.begin() + n, even.begin() + n + history, even.begin());
    std::copy (odd.begin() + n, odd.begin() + n + history, odd.begin());
}

//==============================================================================
void Oversampler::prepare (double hostRate, int factor, ResamplingQuality quality)
{
    oversamplingFactor = 1;
    numStages = 0;
    while (oversamplingFactor < std::min (factor, maxFactor))
    {
        oversamplingFactor *= 2;
        ++numStages;
    }

    const auto edges = edgesFor (hostRate, quality);
    // Delays in samples at the highest rate: every stage's, up and down, and the one sample
    // the stage in between takes.
    int delayAtTop = 1;
    for (int s = 0; s < numStages; ++s)
    {
        const auto rate = hostRate * (double) (2 << s);
        if (s == 0)
            stages[0].design (rate, edges.firstPass, edges.firstAttenuation);
        else
            // Only what would fold into the first stage's pass and transition bands matters.
            stages[(size_t) s].design (rate, hostRate - edges.firstPass, edges.laterAttenuation);
        delayAtTop += 2 * stages[(size_t) s].delay() * (oversamplingFactor >> (s + 1));
    }

    padding = numStages > 0 ? (oversamplingFactor - delayAtTop % oversamplingFactor) % oversamplingFactor : 0;
    latencySamples = numStages > 0 ? (delayAtTop + padding) / oversamplingFactor : 0;
    reset();
}

void Oversampler::reset() noexcept
{
    for (int s = 0; s < numStages; ++s)
        stages[(size_t) s].reset();
    for (auto& pad : pads)
        pad.samples.fill (0.0f);
}

void Oversampler::up (int channel, const float* in, float* out, int n) noexcept
{
    if (numStages == 0)
    {
        std::copy (in, in + n, out);
        return;
    }
    // Stage by stage, the last one writing straight into out.
    const float* source = in;
    int length = n;
    for (int s = 0; s < numStages; ++s)
    {
        auto* target = s == numStages - 1 ? out : (s % 2 == 0 ? scratchA.data() : scratchB.data());
        stages[(size_t) s].up (channel, source, target, length);
        source = target;
        length *= 2;
    }
}

void Oversampler::down (int channel, const float* in, float* out, int n) noexcept
{
    if (numStages == 0)
    {
        std::copy (in, in + n, out);
        return;
    }

    // The padding: the few high-rate samples that make the round trip whole.
    const auto total = n * oversamplingFactor;
    auto* padded = scratchA.data();
    auto& pad = pads[(size_t) channel].samples;
    std::copy (pad.begin(), pad.begin() + padding, padded);
    std::copy (in, in + total - padding, padded + padding);
    std::copy (in + total - padding, in + total, pad.begin());

    const float* source = padded;
    int length = total;
    for (int s = numStages - 1; s >= 0; --s)
    {
        length /= 2;
        auto* target = s == 0 ? out : (s % 2 == 0 ? scratchA.data() : scratchB.data());
        stages[(size_t) s].down (channel, source, target, length);
        source = target;
    }
}
} // namespace truko
