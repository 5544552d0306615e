#pragma once

#include "ProgramMaterial.h"

#include <ebur128.h>

#include <memory>
#include <vector>

// Loudness as ITU-R BS.1770 / EBU R 128 define it, measured by libebur128 (an independent,
// widely used implementation), for the benchmark and the tests.
namespace trukotools
{
struct Loudness
{
    double integrated = -HUGE_VAL;          // LUFS, gated as BS.1770 gates
    std::vector<double> shortTerm;          // LUFS of the last 3 s, every `hop` seconds
    std::vector<double> momentary;          // LUFS of the last 400 ms, every `hop` seconds
    double hop = 0.1;

    // The short-term or momentary value at a time (seconds from the start).
    double shortTermAt (double seconds) const { return valueAt (shortTerm, seconds); }
    double momentaryAt (double seconds) const { return valueAt (momentary, seconds); }

private:
    double valueAt (const std::vector<double>& series, double seconds) const
    {
        const auto index = (size_t) std::lround (seconds / hop) - 1;
        return index < series.size() ? series[index] : -HUGE_VAL;
    }
};

// Measures a stereo signal from `fromSeconds` on (the integrated loudness), with short-term and
// momentary values every `hop` seconds from its start.
inline Loudness measureLoudness (const Stereo& s, double fromSeconds = 0.0, double hop = 0.1)
{
    Loudness result;
    result.hop = hop;
    const auto deleter = [] (ebur128_state* st) { ebur128_destroy (&st); };
    std::unique_ptr<ebur128_state, decltype (deleter)> series (ebur128_init (2, (unsigned long) s.rate, EBUR128_MODE_S | EBUR128_MODE_M), deleter);
    std::unique_ptr<ebur128_state, decltype (deleter)> whole (ebur128_init (2, (unsigned long) s.rate, EBUR128_MODE_I), deleter);
    if (series == nullptr || whole == nullptr)
        return result;

    const auto hopFrames = (size_t) std::lround (hop * s.rate);
    const auto from = (size_t) std::lround (fromSeconds * s.rate);
    std::vector<float> frames;
    for (size_t start = 0; start + hopFrames <= s.left.size(); start += hopFrames)
    {
        frames.resize (2 * hopFrames);
        for (size_t i = 0; i < hopFrames; ++i)
        {
            frames[2 * i] = s.left[start + i];
            frames[2 * i + 1] = s.right[start + i];
        }
        ebur128_add_frames_float (series.get(), frames.data(), hopFrames);
        double value = -HUGE_VAL;
        ebur128_loudness_shortterm (series.get(), &value);
        result.shortTerm.push_back (value);
        ebur128_loudness_momentary (series.get(), &value);
        result.momentary.push_back (value);
        if (start >= from)
            ebur128_add_frames_float (whole.get(), frames.data(), hopFrames);
    }
    ebur128_loudness_global (whole.get(), &result.integrated);
    return result;
}
} // namespace trukotools
