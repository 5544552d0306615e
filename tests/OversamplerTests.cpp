// The resampling filters around the oversampled kernel: a round trip (with the kernel's one
// sample at the high rate between up and down) gives the signal back whole samples late, for
// every factor and quality.

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "engine/Oversampler.h"

#include <cmath>
#include <vector>

namespace
{
struct RoundTrip
{
    std::vector<float> input, output;
    int latency = 0;
};

RoundTrip roundTrip (int factor, truko::ResamplingQuality quality, double rate, double hz, int blockSize)
{
    truko::Oversampler oversampler;
    oversampler.prepare (rate, factor, quality);
    RoundTrip r;
    r.latency = oversampler.latency();
    const auto length = 64 * truko::maxChunkSamples;
    r.input.resize ((size_t) length);
    r.output.resize ((size_t) length);
    for (int i = 0; i < length; ++i)
        r.input[(size_t) i] = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * hz * i / rate));
    std::vector<float> high ((size_t) (truko::maxChunkSamples * factor));
    float kernelSample = 0.0f;   // what a kernel one sample late holds back
    for (int start = 0; start < length; start += blockSize)
    {
        const auto n = std::min (blockSize, length - start);
        oversampler.up (0, r.input.data() + start, high.data(), n);
        for (int i = 0; factor > 1 && i < n * factor; ++i)
            std::swap (kernelSample, high[(size_t) i]);
        oversampler.down (0, high.data(), r.output.data() + start, n);
    }
    return r;
}
} // namespace

TEST (Oversampler, ARoundTripIsTheSignalWholeSamplesLate)
{
    for (auto quality : { truko::ResamplingQuality::live, truko::ResamplingQuality::render })
        for (int factor : { 2, 4, 8, 16 })
            for (double rate : { 44100.0, 48000.0, 96000.0 })
            {
                SCOPED_TRACE (juce::String (factor) + "x at " + juce::String (rate) + (quality == truko::ResamplingQuality::live ? " live" : " render"));
                const auto r = roundTrip (factor, quality, rate, 1000.0, 128);
                EXPECT_GT (r.latency, 0);
                double error = 0.0;
                for (size_t i = 4096; i < r.input.size(); ++i)
                    error = std::max (error, (double) std::abs (r.output[i] - r.input[i - (size_t) r.latency]));
                EXPECT_LT (error, 1.0e-3);
            }
}

TEST (Oversampler, WithoutOversamplingItIsAPlainCopy)
{
    const auto r = roundTrip (1, truko::ResamplingQuality::live, 44100.0, 1000.0, 128);
    EXPECT_EQ (r.latency, 0);
    EXPECT_EQ (r.input, r.output);
}
