#include "engine/Oversampler.h"

#include <algorithm>
#include <cmath>

#include "engine/FastMath.h"
#include "engine/Lanes.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
 #include <immintrin.h>
#endif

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

    // out[k] = Σ taps[j] · x[k − j] for k < n, the newest sample of output k at x + k. The taps
    // are symmetric (taps[j] = taps[numTaps − 1 − j], numTaps even), so each product takes a
    // pair of samples, and two sums run side by side. Every output is its own lane: four or
    // eight at a time give the same bits.
    template <typename Load, typename Vector, typename Splat>
    inline Vector symmetricFirLanes (const float* taps, int numTaps, const float* newest, Load load, Splat splat) noexcept
    {
        Vector even = splat (0.0f), odd = splat (0.0f);
        const auto* oldest = newest - (numTaps - 1);
        const auto half = numTaps / 2;
        int j = 0;
        for (; j + 2 <= half; j += 2)
        {
            even = even + (load (newest - j) + load (oldest + j)) * splat (taps[j]);
            odd = odd + (load (newest - j - 1) + load (oldest + j + 1)) * splat (taps[j + 1]);
        }
        if (j < half)
            even = even + (load (newest - j) + load (oldest + j)) * splat (taps[j]);
        return even + odd;
    }

    int symmetricFirSse (const float* taps, int numTaps, const float* x, float* out, int n) noexcept
    {
        int i = 0;
        for (; i + 4 <= n; i += 4)
            lanes::storeUnaligned (out + i, symmetricFirLanes<decltype (&lanes::loadUnaligned), Lanes> (
                                                taps, numTaps, x + i, &lanes::loadUnaligned, [] (float v) { return Lanes::expand (v); }));
        return i;
    }

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    // The same, eight outputs at a time: the same operations in the same order (AVX2 alone,
    // no fused multiply-adds), so the same bits.
    __attribute__ ((target ("avx2"))) int symmetricFirAvx2 (const float* taps, int numTaps, const float* x, float* out, int n) noexcept
    {
        const auto half = numTaps / 2;
        int i = 0;
        for (; i + 8 <= n; i += 8)
        {
            const auto* newest = x + i;
            const auto* oldest = newest - (numTaps - 1);
            auto even = _mm256_setzero_ps(), odd = _mm256_setzero_ps();
            int j = 0;
            for (; j + 2 <= half; j += 2)
            {
                even = _mm256_add_ps (even, _mm256_mul_ps (_mm256_add_ps (_mm256_loadu_ps (newest - j), _mm256_loadu_ps (oldest + j)),
                                                           _mm256_set1_ps (taps[j])));
                odd = _mm256_add_ps (odd, _mm256_mul_ps (_mm256_add_ps (_mm256_loadu_ps (newest - j - 1), _mm256_loadu_ps (oldest + j + 1)),
                                                         _mm256_set1_ps (taps[j + 1])));
            }
            if (j < half)
                even = _mm256_add_ps (even, _mm256_mul_ps (_mm256_add_ps (_mm256_loadu_ps (newest - j), _mm256_loadu_ps (oldest + j)),
                                                           _mm256_set1_ps (taps[j])));
            _mm256_storeu_ps (out + i, _mm256_add_ps (even, odd));
        }
        return i;
    }
    constexpr bool haveAvx2Fir = true;
#else
    int symmetricFirAvx2 (const float*, int, const float*, float*, int) noexcept { return 0; }
    constexpr bool haveAvx2Fir = false;
#endif

    void symmetricFir (const float* taps, int numTaps, const float* x, float* out, int n) noexcept
    {
        int i = 0;
        if (haveAvx2Fir && activeInstructionPath() == InstructionPath::avx2)
            i = symmetricFirAvx2 (taps, numTaps, x, out, n);
        i += symmetricFirSse (taps, numTaps, x + i, out + i, n - i);
        for (; i < n; ++i)
        {
            float acc = 0.0f;
            for (int j = 0; j < numTaps; ++j)
                acc += taps[j] * x[i - j];
            out[i] = acc;
        }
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

    // The top of the band the oversampled kernel keeps as flat as the plain one: 20 kHz, or the
    // same share of a lower host rate's band.
    double audibleTopFor (double hostRate) { return std::min (20000.0, hostRate * (20000.0 / 44100.0)); }

    // What stage s (0 nearest the host rate) is made for.
    struct StageDesign
    {
        double rate, passEdge, attenuationDb;
    };

    StageDesign stageDesign (double hostRate, const Edges& edges, int s)
    {
        const auto rate = hostRate * (double) (2 << s);
        if (s == 0)
            return { rate, edges.firstPass, edges.firstAttenuation };
        // Only what would fold into the first stage's pass and transition bands matters. At
        // high host rates (176.4 kHz and up) that reaches far above the audible band, and the
        // filter keeps to its longest length by keeping less of it clean: never less than the
        // first stage's pass band.
        auto passEdge = hostRate - edges.firstPass;
        while (passEdge > edges.firstPass
               && HalfbandStage::halfTapsFor (rate, passEdge, edges.laterAttenuation) > HalfbandStage::maxTaps / 2)
            passEdge = std::max (edges.firstPass, passEdge - 0.01 * hostRate);
        return { rate, passEdge, edges.laterAttenuation };
    }
}

//==============================================================================
void HalfbandStage::allocate (int maxSlowSamples)
{
    for (auto* lines : { &upLine, &evenLine, &oddLine })
        for (auto& line : *lines)
            line.assign ((size_t) (maxHistory + maxSlowSamples + 4), 0.0f);
    work.assign ((size_t) maxSlowSamples + 4, 0.0f);
}

int HalfbandStage::halfTapsFor (double rate, double passEdge, double attenuationDb)
{
    const auto stopEdge = rate / 2.0 - passEdge;
    const auto transition = 2.0 * juce::MathConstants<double>::pi * (stopEdge - passEdge) / rate;
    auto length = std::max (3, kaiserLength (attenuationDb, transition));
    while (length % 4 != 3)
        ++length;
    return (length + 1) / 4;
}

void HalfbandStage::design (double designRate, double passEdge, double attenuationDb)
{
    rate = designRate;
    // Every design the oversampler asks for fits (see stageDesign).
    halfTaps = std::min (maxTaps / 2, halfTapsFor (rate, passEdge, attenuationDb));
    jassert (halfTaps == halfTapsFor (rate, passEdge, attenuationDb));
    const auto length = 4 * halfTaps - 1;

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

double HalfbandStage::roundTripGain (double hz) const noexcept
{
    // The whole filter: one half at the centre, and the filtering phase's taps at odd distances.
    const auto w = juce::MathConstants<double>::twoPi * hz / rate;
    double gain = 0.5;
    for (int m = 0; m < 2 * halfTaps; ++m)
        gain += (double) taps[(size_t) m] * std::cos (w * (2 * m - (2 * halfTaps - 1)));
    return gain * gain;
}

void HalfbandStage::reset() noexcept
{
    for (auto* lines : { &upLine, &evenLine, &oddLine })
        for (auto& line : *lines)
            std::fill (line.begin(), line.begin() + maxHistory, 0.0f);
}

void HalfbandStage::up (int channel, const float* in, float* out, int n) noexcept
{
    // The line holds the last 2K − 1 inputs, then this call's: x[i] is at history + i.
    auto& line = upLine[(size_t) channel];
    const auto history = maxHistory;
    std::copy (in, in + n, line.begin() + history);
    const auto* x = line.data() + history;

    // Even outputs: the filtering phase, twice (the zero-stuffing halves the level); odd
    // outputs: the input, K − 1 samples late (the centre tap).
    auto* filtered = work.data();
    symmetricFir (taps.data(), 2 * halfTaps, x, filtered, n);
    for (int i = 0; i < n; ++i)
    {
        out[2 * i] = 2.0f * filtered[i];
        out[2 * i + 1] = x[i - (halfTaps - 1)];
    }

    std::copy (line.begin() + n, line.begin() + n + history, line.begin());
}

void HalfbandStage::down (int channel, const float* in, float* out, int n) noexcept
{
    auto& even = evenLine[(size_t) channel];
    auto& odd = oddLine[(size_t) channel];
    const auto history = maxHistory;
    for (int i = 0; i < n; ++i)
    {
        even[(size_t) (history + i)] = in[2 * i];
        odd[(size_t) (history + i)] = in[2 * i + 1];
    }

    // The filtering phase on the even samples, and the centre tap on the odd ones.
    const auto* o = odd.data() + history;
    symmetricFir (taps.data(), 2 * halfTaps, even.data() + history, out, n);
    for (int i = 0; i < n; ++i)
        out[i] += 0.5f * o[i - halfTaps];

    std::copy (even.begin() + n, even.begin() + n + history, even.begin());
    std::copy (odd.begin() + n, odd.begin() + n + history, odd.begin());
}

//==============================================================================
int HalfSampleCorrection::lengthFor (int factor) noexcept
{
    // Twelve taps at twice the host rate, six at four times, four above.
    return factor <= 2 ? 12 : factor <= 4 ? 6 : 4;
}

namespace
{
    // The amplitude of an even-length symmetric filter (half its taps given) at w radians per
    // sample, about its centre.
    double symmetricAmplitude (const double* halfTaps, int half, double w)
    {
        const auto centre = half - 0.5;
        double a = 0.0;
        for (int k = 0; k < half; ++k)
            a += 2.0 * halfTaps[k] * std::cos (w * (k - centre));
        return a;
    }

    // A plain half-sample delay: a Kaiser-windowed sinc of that length, summing to one.
    void plainHalfSampleDelay (int numTaps, int factor, double* out)
    {
        const auto beta = factor <= 2 ? 5.0 : 3.0;
        const auto centre = (numTaps - 1) / 2.0;
        const auto i0Beta = besselI0 (beta);
        double sum = 0.0;
        for (int k = 0; k < numTaps; ++k)
        {
            const auto x = juce::MathConstants<double>::pi * (k - centre);
            const auto ratio = 2.0 * k / (numTaps - 1) - 1.0;
            out[k] = std::sin (x) / x * besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - ratio * ratio))) / i0Beta;
            sum += out[k];
        }
        for (int k = 0; k < numTaps; ++k)
            out[k] /= sum;
    }

    // Solves the n × n system in the first n columns of m for the right-hand side in column n
    // (Gaussian elimination with partial pivoting); false if it is singular.
    template <size_t Rows>
    bool solveInPlace (std::array<std::array<double, Rows + 1>, Rows>& m, int n, double* x)
    {
        for (int c = 0; c < n; ++c)
        {
            int pivot = c;
            for (int r = c + 1; r < n; ++r)
                if (std::abs (m[(size_t) r][(size_t) c]) > std::abs (m[(size_t) pivot][(size_t) c]))
                    pivot = r;
            if (std::abs (m[(size_t) pivot][(size_t) c]) < 1.0e-300)
                return false;
            std::swap (m[(size_t) c], m[(size_t) pivot]);
            for (int r = c + 1; r < n; ++r)
            {
                const auto f = m[(size_t) r][(size_t) c] / m[(size_t) c][(size_t) c];
                for (int k = c; k <= n; ++k)
                    m[(size_t) r][(size_t) k] -= f * m[(size_t) c][(size_t) k];
            }
        }
        for (int r = n - 1; r >= 0; --r)
        {
            auto v = m[(size_t) r][(size_t) n];
            for (int k = r + 1; k < n; ++k)
                v -= m[(size_t) r][(size_t) k] * x[k];
            x[r] = v / m[(size_t) r][(size_t) r];
        }
        return true;
    }
}

template <typename ResamplerGain>
void HalfSampleCorrection::design (int factor, double highRate, double flatToHz, double foldsFromHz, ResamplerGain resamplerGain)
{
    numTaps = lengthFor (factor);
    const auto half = numTaps / 2;
    std::array<double, maxTaps> plain {};
    plainHalfSampleDelay (numTaps, factor, plain.data());

    // Least squares over a grid, with half the taps as the unknowns (the other half mirror them):
    // up to flatToHz, the mean of two (cos (w / 2)), the resampling filters and this filter
    // together give one; from foldsFromHz, where the resampler folds, the filter keeps the plain
    // delay's amplitude, so that it lifts little of what the resampling filters let through to
    // fold back.
    constexpr int gridPoints = 96;
    // The fold band weighs little: what folds there is already deep in the resampling filters'
    // stop bands, and the less it weighs, the flatter the top of the audible band comes out.
    constexpr double foldWeight = 0.02;
    const auto pi = juce::MathConstants<double>::pi;
    const auto flatTo = std::min (pi, 2.0 * pi * flatToHz / highRate);
    const auto foldsFrom = 2.0 * pi * foldsFromHz / highRate;
    std::array<std::array<double, maxTaps / 2 + 1>, maxTaps / 2> normal {};
    auto addPoint = [&] (double w, double gainInFront, double target, double weight)
    {
        std::array<double, maxTaps / 2> row {};
        for (int k = 0; k < half; ++k)
            row[(size_t) k] = 2.0 * std::cos (w * (k - (half - 0.5))) * gainInFront * weight;
        for (int i = 0; i < half; ++i)
        {
            for (int j = 0; j < half; ++j)
                normal[(size_t) i][(size_t) j] += row[(size_t) i] * row[(size_t) j];
            normal[(size_t) i][(size_t) half] += row[(size_t) i] * target * weight;
        }
    };
    for (int g = 0; g <= gridPoints; ++g)
    {
        const auto w = flatTo * g / gridPoints;
        addPoint (w, std::cos (w / 2.0) * resamplerGain (w * highRate / (2.0 * pi)), 1.0, 1.0);
    }
    if (foldsFrom < pi)
        for (int g = 0; g <= gridPoints; ++g)
        {
            const auto w = foldsFrom + (pi - foldsFrom) * g / gridPoints;
            addPoint (w, 1.0, symmetricAmplitude (plain.data(), half, w), foldWeight);
        }

    std::array<double, maxTaps / 2> solved {};
    const auto designed = flatTo > 0.0 && solveInPlace (normal, half, solved.data());
    taps.fill (0.0f);
    for (int k = 0; k < half; ++k)
    {
        const auto v = designed ? solved[(size_t) k] : plain[(size_t) k];
        taps[(size_t) k] = taps[(size_t) (numTaps - 1 - k)] = (float) v;
    }
    reset();
}

void HalfSampleCorrection::allocate (int maxSamples)
{
    for (auto& line : lines)
        line.assign ((size_t) (maxTaps + maxSamples + 8), 0.0f);
}

void HalfSampleCorrection::reset() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.begin() + maxTaps, 0.0f);
}

void HalfSampleCorrection::process (int channel, float* samples, int n) noexcept
{
    auto& line = lines[(size_t) channel];
    std::copy (samples, samples + n, line.begin() + maxTaps);
    symmetricFir (taps.data(), numTaps, line.data() + maxTaps, samples, n);
    std::copy (line.begin() + n, line.begin() + n + maxTaps, line.begin());
}

//==============================================================================
Oversampler::Oversampler()
{
    for (int s = 0; s < maxStages; ++s)
        stages[(size_t) s].allocate (maxChunkSamples << s);
    halfSample.allocate (maxChunkSamples * maxFactor);
    for (auto* scratch : { &scratchA, &scratchB })
        scratch->assign ((size_t) (maxChunkSamples * maxFactor + 2 * maxFactor), 0.0f);
}

int Oversampler::stagesFor (int factor) noexcept
{
    int stagesNeeded = 0;
    while ((1 << stagesNeeded) < std::min (factor, maxFactor))
        ++stagesNeeded;
    return stagesNeeded;
}

int Oversampler::kernelDelayFor (int factor) noexcept
{
    return HalfSampleCorrection::lengthFor (factor) / 2;
}

int Oversampler::delayAtTopFor (double hostRate, int stagesNeeded, ResamplingQuality quality)
{
    // In samples at the highest rate: every stage's delay, up and down, and what the stage in
    // between is counted as.
    const auto top = 1 << stagesNeeded;
    const auto edges = edgesFor (hostRate, quality);
    auto delayAtTop = kernelDelayFor (top);
    for (int s = 0; s < stagesNeeded; ++s)
    {
        const auto d = stageDesign (hostRate, edges, s);
        const auto halfTaps = HalfbandStage::halfTapsFor (d.rate, d.passEdge, d.attenuationDb);
        delayAtTop += 2 * HalfbandStage::delayFor (halfTaps) * (top >> (s + 1));
    }
    return delayAtTop;
}

int Oversampler::latencyFor (double hostRate, int factor, ResamplingQuality quality)
{
    const auto stagesNeeded = stagesFor (factor);
    if (stagesNeeded == 0)
        return 0;
    const auto top = 1 << stagesNeeded;
    return (delayAtTopFor (hostRate, stagesNeeded, quality) + top - 1) / top;
}

void Oversampler::prepare (double hostRate, int factor, ResamplingQuality quality, KernelLateness lateness)
{
    numStages = stagesFor (factor);
    oversamplingFactor = 1 << numStages;
    kernelLateness = lateness;

    const auto edges = edgesFor (hostRate, quality);
    for (int s = 0; s < numStages; ++s)
    {
        const auto d = stageDesign (hostRate, edges, s);
        stages[(size_t) s].design (d.rate, d.passEdge, d.attenuationDb);
    }

    padding = latencySamples = 0;
    if (numStages > 0)
    {
        // The padding that makes the total whole, and what makes up for the kernel: the rest
        // of its counted delay (one sample late), or the half-sample delay (half a sample late).
        const auto delayAtTop = delayAtTopFor (hostRate, numStages, quality);
        latencySamples = (delayAtTop + oversamplingFactor - 1) / oversamplingFactor;
        padding = latencySamples * oversamplingFactor - delayAtTop;
        if (lateness == KernelLateness::oneSample)
            padding += kernelDelayFor (oversamplingFactor) - 1;
        if (lateness == KernelLateness::halfSample)
            halfSample.design (oversamplingFactor, hostRate * oversamplingFactor, audibleTopFor (hostRate),
                           hostRate - edges.firstPass, [this] (double hz)
                           {
                               double gain = 1.0;
                               for (int s = 0; s < numStages; ++s)
                                   gain *= stages[(size_t) s].roundTripGain (hz);
                               return gain;
                           });
    }
    reset();
}

void Oversampler::reset() noexcept
{
    for (int s = 0; s < numStages; ++s)
        stages[(size_t) s].reset();
    halfSample.reset();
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

    // The padding: the few high-rate samples that make the round trip whole, kept from one
    // call to the next (there may be more of them than a short call has samples).
    const auto total = n * oversamplingFactor;
    auto* padded = scratchA.data();
    auto& pad = pads[(size_t) channel].samples;
    std::copy (pad.begin(), pad.begin() + padding, padded);
    std::copy (in, in + total, padded + padding);
    std::copy (padded + total, padded + total + padding, pad.begin());
    if (kernelLateness == KernelLateness::halfSample)
        halfSample.process (channel, padded, total);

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
