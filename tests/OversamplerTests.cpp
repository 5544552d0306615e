// The resampling filters around the oversampled kernel: a round trip (with the kernel's one
// sample at the high rate between up and down) gives the signal back whole samples late, for
// every factor and quality.

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "engine/Oversampler.h"
#include "engine/PedalModel.h"

#include <cmath>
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
                for (double rate : { 44100.0, 48000.0, 96000.0 })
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
                        // Within 1 % of the amplitude, besides what the mean of two samples
                        // takes off the top (1 − cos (π f / rate) at the high rate).
                        const auto mean = lateness == truko::KernelLateness::halfSample
                                              ? 1.0 - std::cos (juce::MathConstants<double>::pi * 5000.0 / (rate * factor))
                                              : 0.0;
                        EXPECT_LT (error, 0.5 * (0.01 + mean));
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
            // TRUKO's kernel is a mean over two samples: it takes a little off the top.
            const auto mean = voicing == truko::Voicing::truko
                                  ? (float) (1.0 - std::cos (juce::MathConstants<double>::pi * 5000.0 / (rate * factor)))
                                  : 0.0f;
            EXPECT_LT (error, (0.01f + mean) * peak) << (voicing == truko::Voicing::truko ? "TRUKO " : "TRUKONE ") << factor << "x";
        }
}
