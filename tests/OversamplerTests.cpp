// The resampling filters around the oversampled kernel: a round trip (with the kernel's one
// sample at the high rate between up and down) gives the signal back whole samples late, for
// every factor and quality.

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "engine/Oversampler.h"
#include "engine/PedalModel.h"

#include <cmath>
#include <complex>
#include <vector>

namespace
{
struct RoundTrip
{
    std::vector<float> input, output;
    int latency = 0;
};

RoundTrip roundTrip (int factor, truko::ResamplingQuality quality, double rate, double hz, int blockSize,
                     truko::KernelLateness lateness = truko::KernelLateness::oneSample)
{
    truko::Oversampler oversampler;
    oversampler.prepare (rate, factor, quality, lateness);
    RoundTrip r;
    r.latency = oversampler.latency();
    const auto length = 64 * truko::maxChunkSamples;
    r.input.resize ((size_t) length);
    r.output.resize ((size_t) length);
    for (int i = 0; i < length; ++i)
        r.input[(size_t) i] = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * hz * i / rate));
    std::vector<float> high ((size_t) (truko::maxChunkSamples * factor));
    float kernelSample = 0.0f;   // what the kernel holds back
    for (int start = 0; start < length; start += blockSize)
    {
        const auto n = std::min (blockSize, length - start);
        oversampler.up (0, r.input.data() + start, high.data(), n);
        for (int i = 0; factor > 1 && i < n * factor; ++i)
        {
            // One sample late, or the mean of two (half a sample late).
            const auto x = high[(size_t) i];
            high[(size_t) i] = lateness == truko::KernelLateness::oneSample ? kernelSample : 0.5f * (x + kernelSample);
            kernelSample = x;
        }
        oversampler.down (0, high.data(), r.output.data() + start, n);
    }
    return r;
}
} // namespace

TEST (Oversampler, ARoundTripIsTheSignalWholeSamplesLate)
{
    for (auto lateness : { truko::KernelLateness::oneSample, truko::KernelLateness::halfSample })
        for (auto quality : { truko::ResamplingQuality::live, truko::ResamplingQuality::render })
            for (int factor : { 2, 4, 8, 16 })
                for (double rate : { 44100.0, 48000.0, 96000.0, 176400.0, 192000.0, 384000.0 })
                    for (int block : { 128, 37, 1 })
                    {
                        SCOPED_TRACE (juce::String (factor) + "x at " + juce::String (rate)
                                      + (quality == truko::ResamplingQuality::live ? " live" : " render")
                                      + (lateness == truko::KernelLateness::oneSample ? ", one sample" : ", half a sample")
                                      + ", blocks of " + juce::String (block));
                        // 5 kHz: a lead or lag of a fraction of a sample shows as an error of
                        // several per cent.
                        const auto r = roundTrip (factor, quality, rate, 5000.0, block, lateness);
                        EXPECT_EQ (r.latency, truko::Oversampler::latencyFor (rate, factor, quality));
                        EXPECT_GT (r.latency, 0);
                        double error = 0.0;
                        for (size_t i = 4096; i < r.input.size(); ++i)
                            error = std::max (error, (double) std::abs (r.output[i] - r.input[i - (size_t) r.latency]));
                        // Within 1 % of the amplitude: the mean of two samples takes nothing off
                        // the top, the down path makes up for it.
                        EXPECT_LT (error, 0.5 * 0.01);
                    }
}

TEST (Oversampler, WithoutOversamplingItIsAPlainCopy)
{
    const auto r = roundTrip (1, truko::ResamplingQuality::live, 44100.0, 1000.0, 128);
    EXPECT_EQ (r.latency, 0);
    EXPECT_EQ (r.input, r.output);
}

namespace
{
// The level (dB) of harmonic k of f0 in a signal: a single-bin DFT over whole periods.
double harmonicDb (const std::vector<float>& x, size_t from, double f0, int k, double rate)
{
    const auto period = rate / f0;
    const auto count = (size_t) (std::floor ((double) (x.size() - from) / period) * period);
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * f0 * k * (double) i / rate;
        re += x[from + i] * std::cos (phase);
        im += x[from + i] * std::sin (phase);
    }
    return 20.0 * std::log10 (2.0 * std::sqrt (re * re + im * im) / (double) count + 1.0e-12);
}

// A sine through the pedal, both channels alike, in blocks; one channel of the output.
struct SineThroughPedal
{
    truko::Voicing voicing;
    int factor;
    double rate, hz;
    double amplitude = 0.5;
    float drive = 5.0f;
    int length = 0, block = 512;   // length 0: one second
    int channel = 0;               // the output channel returned
};

std::vector<float> pedalOutput (const SineThroughPedal& run, int* latency = nullptr)
{
    truko::PedalModel pedal;
    pedal.targetDrive = run.drive;
    pedal.targetVoicing = run.voicing;
    pedal.prepare ({ run.rate, 512, 2 });
    pedal.reset();
    pedal.setOversampling (run.factor, truko::ResamplingQuality::live);
    if (latency != nullptr)
        *latency = pedal.latency();
    const auto length = run.length > 0 ? run.length : (int) run.rate;
    juce::AudioBuffer<float> buffer (2, length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, (float) (run.amplitude * std::sin (juce::MathConstants<double>::twoPi * run.hz * i / run.rate)));
    for (int start = 0; start < length; start += run.block)
    {
        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), 2, (size_t) start,
                                            (size_t) std::min (run.block, length - start));
        pedal.process (block);
    }
    return std::vector<float> (buffer.getReadPointer (run.channel), buffer.getReadPointer (run.channel) + length);
}
} // namespace

TEST (Oversampler, TheOversampledPedalKeepsItsSoundAtLowFrequencies)
{
    // A 200 Hz sine at drive 5: harmonics 1 to 8 within half a decibel of the plain pedal.
    const auto rate = 48000.0;
    for (auto voicing : { truko::Voicing::truko, truko::Voicing::trukone })
        for (int factor : { 2, 4, 8 })
        {
            const auto plain = pedalOutput ({ voicing, 1, rate, 200.0 });
            const auto oversampled = pedalOutput ({ voicing, factor, rate, 200.0 });
            for (int k = 1; k <= 8; ++k)
            {
                const auto a = harmonicDb (plain, 24000, 200.0, k, rate);
                const auto b = harmonicDb (oversampled, 24000, 200.0, k, rate);
                if (a > -80.0)
                {
                    EXPECT_NEAR (b, a, 0.5) << (voicing == truko::Voicing::truko ? "TRUKO " : "TRUKONE ") << factor << "x, harmonic " << k;
                }
            }
        }
}

TEST (Oversampler, TheOversampledPedalIsExactlyItsLatencyLate)
{
    // A quiet 5 kHz tone, where both kernels are nearly straight lines: the oversampled pedal is
    // the plain one exactly latency() samples late (a fraction of a sample would show as an
    // error of several per cent at 5 kHz), so it lines up with the dry signal at every mix.
    const auto rate = 44100.0;
    for (auto voicing : { truko::Voicing::truko, truko::Voicing::trukone })
        for (int factor : { 2, 4, 8 })
        {
            SineThroughPedal quietTone { voicing, 1, rate, 5000.0 };
            quietTone.amplitude = 0.02;
            quietTone.drive = 2.25f;
            quietTone.length = 16384;
            quietTone.block = 128;
            quietTone.channel = 1;
            auto oversampledTone = quietTone;
            oversampledTone.factor = factor;
            int none = 0, latency = 0;
            const auto plain = pedalOutput (quietTone, &none);
            const auto oversampled = pedalOutput (oversampledTone, &latency);
            ASSERT_EQ (none, 0);
            float peak = 0.0f, error = 0.0f;
            for (size_t i = 8192; i < plain.size(); ++i)
            {
                peak = std::max (peak, std::abs (plain[i - (size_t) latency]));
                error = std::max (error, std::abs (oversampled[i] - plain[i - (size_t) latency]));
            }
            EXPECT_LT (error, 0.01f * peak) << (voicing == truko::Voicing::truko ? "TRUKO " : "TRUKONE ") << factor << "x";
        }
}

namespace
{
// Many quiet tones at once through the pedal at drive 0, where both voicings are linear: the
// complex level of each tone in one second of the output, that many samples late.
struct ToneLevels
{
    std::vector<double> hz;
    std::vector<std::complex<double>> level;
};

ToneLevels quietTonesThroughPedal (truko::Voicing voicing, int factor, truko::ResamplingQuality quality, double rate,
                                   const std::vector<double>& hz)
{
    truko::PedalModel pedal;
    pedal.targetDrive = 0.0f;
    pedal.targetVoicing = voicing;
    pedal.prepare ({ rate, 512, 1 });
    pedal.setOversampling (factor, quality);
    const auto latency = pedal.latency();

    // Whole hertz over one second: each tone is exactly one bin. −40 dBFS RMS in all.
    const auto settle = (int) (rate / 4), window = (int) rate;
    const auto length = settle + window + latency;
    const auto amplitude = 0.01 * std::sqrt (2.0 / (double) hz.size());
    juce::Random random (7);
    std::vector<double> phases;
    for (size_t k = 0; k < hz.size(); ++k)
        phases.push_back (random.nextDouble() * juce::MathConstants<double>::twoPi);
    juce::AudioBuffer<float> buffer (1, length);
    for (int i = 0; i < length; ++i)
    {
        double x = 0.0;
        for (size_t k = 0; k < hz.size(); ++k)
            x += amplitude * std::sin (juce::MathConstants<double>::twoPi * hz[k] * i / rate + phases[k]);
        buffer.setSample (0, i, (float) x);
    }
    for (int start = 0; start < length; start += 512)
    {
        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), 1, (size_t) start, (size_t) std::min (512, length - start));
        pedal.process (block);
    }

    ToneLevels levels { hz, {} };
    const auto* out = buffer.getReadPointer (0) + settle + latency;
    for (auto f : hz)
    {
        std::complex<double> sum;
        for (int i = 0; i < window; ++i)
            sum += (double) out[i] * std::polar (1.0, -juce::MathConstants<double>::twoPi * f * (settle + i) / rate);
        levels.level.push_back (sum);
    }
    return levels;
}
} // namespace

// HQ changes how the pedal folds, not its tone: in the linear region every factor and both
// qualities give the plain pedal's transfer function, up to the top of the audible band.
TEST (Oversampler, TheOversampledPedalKeepsItsTopEnd)
{
    const std::vector<double> hz { 1000, 5000, 8000, 10000, 12000, 14000, 15000, 16000, 17000, 18000, 19000, 20000 };
    struct Setting
    {
        int factor;
        truko::ResamplingQuality quality;
    };
    const Setting settings[] = { { 2, truko::ResamplingQuality::live },   { 4, truko::ResamplingQuality::live },
                                 { 8, truko::ResamplingQuality::live },   { 2, truko::ResamplingQuality::render },
                                 { 4, truko::ResamplingQuality::render }, { 8, truko::ResamplingQuality::render },
                                 { 16, truko::ResamplingQuality::render } };
    for (auto voicing : { truko::Voicing::truko, truko::Voicing::trukone })
        for (double rate : { 44100.0, 48000.0, 96000.0 })
        {
            const auto plain = quietTonesThroughPedal (voicing, 1, truko::ResamplingQuality::live, rate, hz);
            for (const auto& s : settings)
            {
                const auto oversampled = quietTonesThroughPedal (voicing, s.factor, s.quality, rate, hz);
                juce::String row;
                for (size_t k = 0; k < hz.size(); ++k)
                {
                    const auto db = 20.0 * std::log10 (std::abs (oversampled.level[k]) / std::abs (plain.level[k]));
                    row << juce::String (db, 2) << " ";
                    SCOPED_TRACE ((voicing == truko::Voicing::truko ? "TRUKO " : "TRUKONE ") + juce::String (s.factor) + "x "
                                  + (s.quality == truko::ResamplingQuality::live ? "live" : "render") + " at "
                                  + juce::String (rate) + ", " + juce::String (hz[k]) + " Hz");
                    EXPECT_NEAR (db, 0.0, hz[k] <= 16000.0 ? 0.1 : 0.5);
                }
                std::printf ("%s %2dx %s %6.0f: %s\n", voicing == truko::Voicing::truko ? "TRUKO  " : "TRUKONE", s.factor,
                             s.quality == truko::ResamplingQuality::live ? "live  " : "render", rate, row.toRawUTF8());
            }
        }
}

// The down path keeps what lies above the host's band from folding into the audible band, at
// every rate a host offers: a tone at the high rate that would land on 1, 10 or 19 kHz (or that
// share of a lower rate's band) comes out at least the stop band's depth below itself.
TEST (Oversampler, NothingFoldsIntoTheAudibleBandAtAnyRate)
{
    for (auto lateness : { truko::KernelLateness::oneSample, truko::KernelLateness::halfSample })
    for (auto quality : { truko::ResamplingQuality::live, truko::ResamplingQuality::render })
        for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 })
            for (int factor : { 2, 4, 8, 16 })
            {
                truko::Oversampler oversampler;
                oversampler.prepare (rate, factor, quality, lateness);
                const auto top = rate * factor;
                const auto band = std::min (19000.0, rate * 19000.0 / 44100.0);
                const auto depth = quality == truko::ResamplingQuality::live ? 58.0 : 76.0;
                double worst = -1000.0, worstHz = 0.0;
                for (double landing : { 0.05 * band, 0.5 * band, band })
                    for (int image = 1; image < factor; ++image)
                        for (double hz : { image * rate - landing, image * rate + landing })
                        {
                            if (hz >= top / 2.0)
                                continue;
                            const auto n = 16 * truko::maxChunkSamples;
                            std::vector<float> high ((size_t) (n * factor)), out ((size_t) n);
                            for (size_t i = 0; i < high.size(); ++i)
                                high[i] = (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / top);
                            oversampler.reset();
                            for (int start = 0; start < n; start += truko::maxChunkSamples)
                                oversampler.down (0, high.data() + start * factor, out.data() + start, truko::maxChunkSamples);
                            float peak = 0.0f;
                            for (int i = n / 2; i < n; ++i)
                                peak = std::max (peak, std::abs (out[(size_t) i]));
                            const auto db = 20.0 * std::log10 (peak + 1.0e-12);
                            if (db > worst)
                                worst = db, worstHz = hz;
                        }
                EXPECT_LT (worst, -depth) << factor << "x " << (quality == truko::ResamplingQuality::live ? "live" : "render")
                                          << (lateness == truko::KernelLateness::halfSample ? " (with the correction)" : "")
                                          << " at " << rate << ": " << worstHz << " Hz comes out at " << worst << " dB";
            }
}
