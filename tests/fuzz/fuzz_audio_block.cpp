// Any bytes as the audio a host hands the plug-in, with the settings they pick and the block
// size: never a crash, never a read outside a buffer or table, and every sample that comes out
// finite.
#include "FuzzSupport.h"

#include <cmath>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = fuzzProcessor();
    const auto& parameters = p.getParameters();
    const auto numSettings = (size_t) parameters.size();
    if (size < numSettings + 1)
        return 0;

    // A byte per parameter (0 … 255 over its whole range), one for the block size, and then the
    // audio: raw floats, two channels interleaved, whatever bits they hold.
    for (size_t i = 0; i < numSettings; ++i)
        parameters[(int) i]->setValueNotifyingHost ((float) data[i] / 255.0f);
    const auto blockSize = 1 + 4 * (int) data[numSettings];
    const auto* audio = data + numSettings + 1;
    const auto frames = (int) std::min<size_t> ((size - numSettings - 1) / 8, 16384);

    p.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < frames; start += blockSize)
    {
        const auto n = std::min (blockSize, frames - start);
        buffer.setSize (2, n, false, false, true);
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < 2; ++ch)
                std::memcpy (buffer.getWritePointer (ch) + i, audio + 8 * (size_t) (start + i) + 4 * (size_t) ch, sizeof (float));
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                {
                    std::fprintf (stderr, "channel %d, frame %d: %g\n", ch, start + i, (double) buffer.getSample (ch, i));
                    std::abort();
                }
    }
    return 0;
}
