#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace truko
{
// Meter position 0 … 1 for a level in dB: two straight lines (−80…−30 dB and −24…0 dB)
// blended smoothly between −30 and −18 dB.
float meterScale (float db);

// Meter position for a held linear peak (offset in dB, always 0 here).
float meterPositionForPeak (float peak, float offsetDb = 0.0f);

// The per-block factor of the held peak's 0.1 s release, kept for the last block length and
// rate so that steady blocks cost no exponential.
class MeterRelease
{
public:
    float factorFor (double sampleRate, int numSamples) noexcept;

private:
    double rate = 0.0;
    int length = -1;
    float factor = 1.0f;
};

// Folds one block's linear peak into a held peak: instant attack, release by the factor.
float foldBlockPeak (float heldPeak, float blockValue, float releaseFactor) noexcept;

// Both of the above, and the meter position.
void updateMeter (float& heldPeak, float& position, float blockValue,
                  double sampleRate, int numSamples, float offsetDb = 0.0f);

// True when any sample is NaN or infinite. (A min/max scan can miss a NaN, so this sums x·0.)
bool containsNonFinite (const float* data, int numSamples) noexcept;

// Replaces NaN and infinite samples of the first numChannels channels by 0.
void zeroNonFinite (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

// The largest sample the signal chain takes in: 120 dB above full scale. Audio never comes
// near it; a larger finite sample (a broken source upstream) would overflow inside the filters
// and leave their states not a number for good.
inline constexpr float largestInputSample = 1.0e6f;

// What the chain hears of a block: NaN, infinite and larger than largestInputSample samples
// replaced by 0, and then the largest |sample| of what is left, in one pass when all is audio.
float zeroNonAudioAndPeak (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

// The largest finite |sample| over the first numChannels channels (0 for a buffer flagged clear).
float blockPeak (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

} // namespace truko
