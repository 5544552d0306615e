#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <cmath>
#include <vector>

// Stereo program material for loudness measurements (the benchmark and the tests): the bundled
// drum loop, pink noise at a chosen level, steady sines, a synthesised bass line and a longer
// piece with quiet and loud sections. Everything is made from fixed seeds: the same samples
// every run.
namespace trukotools
{
struct Stereo
{
    double rate = 44100.0;
    std::vector<float> left, right;

    int length() const noexcept { return (int) left.size(); }
    double seconds() const noexcept { return length() / rate; }

    void resize (int frames)
    {
        left.assign ((size_t) frames, 0.0f);
        right.assign ((size_t) frames, 0.0f);
    }

    // Appends another piece of the same rate.
    void append (const Stereo& other)
    {
        left.insert (left.end(), other.left.begin(), other.left.end());
        right.insert (right.end(), other.right.begin(), other.right.end());
    }

    void scale (float gain)
    {
        for (auto* channel : { &left, &right })
            for (auto& x : *channel)
                x *= gain;
    }

    // The mean of both channels' RMS levels, in dBFS.
    double rmsDbfs() const
    {
        double sum = 0.0;
        for (size_t i = 0; i < left.size(); ++i)
            sum += (double) left[i] * left[i] + (double) right[i] * right[i];
        return 10.0 * std::log10 (sum / (2.0 * (double) std::max<size_t> (1, left.size())) + 1.0e-30);
    }
};

inline Stereo silence (double seconds, double rate = 44100.0)
{
    Stereo s;
    s.rate = rate;
    s.resize ((int) std::lround (seconds * rate));
    return s;
}

// Pink noise (white noise through Paul Kellet's economy filter, -3 dB per octave), the two
// channels independent, at an RMS level in dBFS.
inline Stereo pinkNoise (double seconds, double rmsDbfs, double rate = 44100.0, int seed = 1)
{
    auto s = silence (seconds, rate);
    juce::Random random (seed);
    for (auto* channel : { &s.left, &s.right })
    {
        double b0 = 0.0, b1 = 0.0, b2 = 0.0;
        for (auto& x : *channel)
        {
            const auto white = random.nextDouble() * 2.0 - 1.0;
            b0 = 0.99765 * b0 + white * 0.0990460;
            b1 = 0.96300 * b1 + white * 0.2965164;
            b2 = 0.57000 * b2 + white * 1.0526913;
            x = (float) (b0 + b1 + b2 + white * 0.1848);
        }
    }
    s.scale ((float) std::pow (10.0, (rmsDbfs - s.rmsDbfs()) / 20.0));
    return s;
}

inline Stereo sine (double hz, double seconds, double rmsDbfs, double rate = 44100.0)
{
    auto s = silence (seconds, rate);
    const auto amplitude = std::sqrt (2.0) * std::pow (10.0, rmsDbfs / 20.0);
    for (int i = 0; i < s.length(); ++i)
        s.left[(size_t) i] = s.right[(size_t) i] = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * hz * i / rate));
    return s;
}

// A bass line in eighth notes at 120 bpm: a band-limited sawtooth through a gentle low-pass,
// each note plucked and dying away, a simple riff over E, G and A.
inline Stereo bassLine (double seconds, double rate = 44100.0)
{
    auto s = silence (seconds, rate);
    const double notes[] = { 41.20, 41.20, 82.41, 41.20, 49.00, 49.00, 55.00, 61.74 };
    const auto noteLength = (int) std::lround (rate * 0.25);
    double phase = 0.0, lowPass = 0.0;
    const auto smoothing = 1.0 - std::exp (-juce::MathConstants<double>::twoPi * 900.0 / rate);
    for (int i = 0; i < s.length(); ++i)
    {
        const auto note = (i / noteLength) % 8;
        const auto inNote = (double) (i % noteLength) / rate;
        const auto hz = notes[note];
        phase += hz / rate;
        phase -= std::floor (phase);
        // The harmonics below 4 kHz of a sawtooth.
        double saw = 0.0;
        for (int k = 1; k * hz < 4000.0; ++k)
            saw += std::sin (juce::MathConstants<double>::twoPi * k * phase) / k;
        lowPass += smoothing * (saw - lowPass);
        const auto envelope = std::exp (-inNote * 6.0) * std::min (1.0, inNote * 400.0);
        s.left[(size_t) i] = s.right[(size_t) i] = (float) (0.35 * envelope * lowPass);
    }
    return s;
}

// The bundled drum loop (44.1 kHz stereo), repeated to at least `seconds`.
inline Stereo drumLoop (const juce::File& file, double seconds = 0.0)
{
    Stereo s;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return s;
    s.rate = reader->sampleRate;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    Stereo once;
    once.rate = s.rate;
    once.left.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    const auto* right = buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0);
    once.right.assign (right, right + buffer.getNumSamples());
    do
        s.append (once);
    while (s.seconds() < seconds);
    return s;
}

namespace detail
{
    // Drums, bass and a chord pad mixed with per-section gains (section k from sectionStarts[k]).
    inline Stereo mixSections (const juce::File& drumLoopFile, double seconds, const std::vector<double>& sectionStarts,
                               const std::vector<std::array<double, 3>>& gains)
    {
        const auto rate = 44100.0;
        const auto drums = drumLoop (drumLoopFile, seconds);
        const auto bass = bassLine (seconds, rate);
        auto piece = silence (seconds, rate);
        const double chords[2][4] = { { 164.81, 196.00, 246.94, 329.63 }, { 146.83, 185.00, 220.00, 293.66 } };
        for (int i = 0; i < piece.length(); ++i)
        {
            const auto t = i / rate;
            size_t section = 0;
            while (section + 1 < sectionStarts.size() && t >= sectionStarts[section + 1])
                ++section;
            // A chord change every 4 s, and the pad swelling gently.
            const auto& chord = chords[(int) (t / 4.0) % 2];
            double pad = 0.0;
            for (auto hz : chord)
                pad += std::sin (juce::MathConstants<double>::twoPi * hz * t) + 0.3 * std::sin (juce::MathConstants<double>::twoPi * 2.003 * hz * t);
            pad *= 0.04 * (0.8 + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 0.25 * t));
            const auto k = (size_t) i;
            const auto& g = gains[section];
            piece.left[k] = (float) (g[0] * drums.left[k] + g[1] * bass.left[k] + g[2] * pad);
            piece.right[k] = (float) (g[0] * drums.right[k] + g[1] * bass.right[k] + g[2] * pad * 0.9);
        }
        return piece;
    }
}

// A longer piece of steady music: drums, bass and a chord pad, the chords changing every 4 s
// and the pad swelling (32 s).
inline Stereo musicLikePiece (const juce::File& drumLoopFile)
{
    return detail::mixSections (drumLoopFile, 32.0, { 0.0 }, { { 1.0, 1.0, 0.6 } });
}

// A song's sections: a quiet verse, a loud chorus (+6 dB), a break with the drums alone, and the
// chorus again (each section from the time in sectionStarts).
inline Stereo songWithSections (const juce::File& drumLoopFile, std::vector<double>& sectionStarts)
{
    sectionStarts = { 0.0, 12.0, 24.0, 36.0 };
    return detail::mixSections (drumLoopFile, 48.0, sectionStarts,
                                { { 0.5, 0.5, 0.3 }, { 1.0, 1.0, 0.6 }, { 0.6, 0.0, 0.0 }, { 1.0, 1.0, 0.6 } });
}
} // namespace trukotools
