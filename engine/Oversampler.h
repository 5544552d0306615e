#pragma once

#include <array>
#include <vector>

#include "engine/Chunk.h"

namespace truko
{
// How finely the resampling filters are made. Live playback takes shorter filters (less work,
// a gentle roll-off above 19 kHz); an offline bounce can afford longer ones (flat to 20 kHz,
// deeper stop band).
enum class ResamplingQuality { live, render };

// How late the stage between the resampling filters is: one sample at the high rate, or half
// a sample (a kernel that gives the mean over the line between two samples).
enum class KernelLateness { oneSample, halfSample };

// One linear-phase half-band stage of a resampler: doubles or halves the rate of up to two
// channels. Its odd taps are zero but the centre one (one half), so one output phase of the
// doubled signal is a plain copy of the input and the other a short symmetric filter.
class HalfbandStage
{
public:
    static constexpr int maxTaps = 64;   // of the filtering phase (2K for a length of 4K − 1)

    // Room for calls of up to maxSlowSamples at the slower rate (made once, not on the audio
    // thread).
    void allocate (int maxSlowSamples);

    // Kaiser-windowed half band for a rate `rate` (of the faster side): its pass band reaches
    // `passEdge` Hz, its stop band starts at rate / 2 − passEdge, with `attenuationDb` there.
    void design (double rate, double passEdge, double attenuationDb);
    // K of that design (2K taps filter, the length is 4K − 1).
    static int halfTapsFor (double rate, double passEdge, double attenuationDb);

    // Delay of a pass up or down, in samples at the faster rate.
    static int delayFor (int halfTaps) noexcept { return 2 * halfTaps - 1; }

    void reset() noexcept;

    // What a pass up and down does to a tone of hz hertz (its amplitude, squared): one in the
    // pass band.
    double roundTripGain (double hz) const noexcept;

    // in: n samples at the slower rate; out: 2n at the faster.
    void up (int channel, const float* in, float* out, int n) noexcept;
    // in: 2n samples at the faster rate; out: n at the slower. out may be in.
    void down (int channel, const float* in, float* out, int n) noexcept;

private:
    static constexpr int maxHistory = maxTaps;

    int halfTaps = 1;                                 // K
    double rate = 88200.0;                            // of the faster side
    alignas (16) std::array<float, maxTaps> taps {};  // h[0], h[2], …, h[4K − 2]

    // Per channel: the last inputs in front of the new ones (up: at the slow rate; down: the
    // even and the odd phases of the fast input).
    std::array<std::vector<float>, 2> upLine, evenLine, oddLine;
    std::vector<float> work;
};

// A delay of half a sample plus a few whole ones (even-length, linear phase) behind a kernel that
// gives the mean over the line between two samples, for up to two channels: it makes the kernel
// whole samples late and makes up for what the mean takes off the top (the mean of two samples
// is cos (pi f / rate) high), so the oversampled kernel keeps the plain one's tone.
class HalfSampleCorrection
{
public:
    static constexpr int maxTaps = 12;

    // Its length at this factor; the delay is length / 2 - 1/2.
    static int lengthFor (int factor) noexcept;
    void allocate (int maxSamples);
    // For the high rate highRate: up to flatToHz, the mean in front, this and the resampling
    // filters around them (resamplerGain (hz): their round trip's amplitude) pass a tone as
    // they found it; from foldsFromHz, where the resampling filters fold, it stays near a plain
    // delay (a few dB above it at most, where those filters take 60 dB or more). Allocates
    // nothing.
    template <typename ResamplerGain>
    void design (int factor, double highRate, double flatToHz, double foldsFromHz, ResamplerGain resamplerGain);
    void reset() noexcept;
    void process (int channel, float* samples, int n) noexcept;

private:
    int numTaps = 4;
    alignas (16) std::array<float, maxTaps> taps {};
    std::array<std::vector<float>, 2> lines;
};

// Runs a stage of the pedal at F times the host rate (F = 2, 4, 8 or 16) between linear-phase
// resampling filters: half-band stages, the first (nearest the host rate) long enough to keep
// what it folds out of the audible band. For up to two channels of a chunk.
//
// A round trip (up, the stage in between, down) delays the signal by a whole number of host
// samples: the down path makes up for how late the stage in between is (one sample, or half a
// sample with a half-sample delay), and adds the few high-rate samples that make the total
// whole.
class Oversampler
{
public:
    static constexpr int maxFactor = 16;
    static constexpr int maxStages = 4;
    // The most host samples a round trip can be late by: every stage at its longest (the first
    // delays by 63 host samples each way and back, each next one by half as many), the kernel's
    // delay and the padding to a whole sample.
    static constexpr int maxLatency = 2 * (HalfbandStage::maxTaps - 1) + HalfSampleCorrection::maxTaps / 2 + 1;

    // Makes room for chunks of up to maxChunkSamples host samples at any factor (on the heap,
    // once: nothing is allocated later).
    Oversampler();

    // Designs the filters for the host rate; no allocation. factor 1 is "no oversampling".
    void prepare (double hostRate, int factor, ResamplingQuality quality, KernelLateness lateness);
    void reset() noexcept;

    int factor() const noexcept { return oversamplingFactor; }

    // Host samples a round trip delays the signal by (0 without oversampling).
    int latency() const noexcept { return latencySamples; }
    // The same, worked out without designing any filter.
    static int latencyFor (double hostRate, int factor, ResamplingQuality quality);

    // in: n host samples; out: n × factor samples.
    void up (int channel, const float* in, float* out, int n) noexcept;
    // in: n × factor samples; out: n host samples.
    void down (int channel, const float* in, float* out, int n) noexcept;

private:
    // The number of stages, and how many high-rate samples the stage in between is counted as
    // (the half-sample delay's length / 2 when it is half a sample late, so both latenesses
    // give the same latency).
    static int stagesFor (int factor) noexcept;
    static int kernelDelayFor (int factor) noexcept;
    static int delayAtTopFor (double hostRate, int stagesNeeded, ResamplingQuality quality);

    int oversamplingFactor = 1, numStages = 0, padding = 0, latencySamples = 0;
    KernelLateness kernelLateness = KernelLateness::oneSample;
    std::array<HalfbandStage, maxStages> stages;
    HalfSampleCorrection halfSample;

    // The few high-rate samples in front of the down path, per channel.
    struct Padding
    {
        std::array<float, 2 * maxFactor> samples {};
    };
    std::array<Padding, 2> pads;

    // Intermediate rates between stages (and the padding in front of the down path).
    std::vector<float> scratchA, scratchB;
};
} // namespace truko
