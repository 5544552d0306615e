// Any bytes as the audio a host hands the plug-in, with the settings they pick, settings moved
// between blocks, and the block size: never a crash, never a read outside a buffer or table,
// and every sample that comes out finite.
#include "AudioBlockInput.h"
#include "FuzzSupport.h"

#include <cmath>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace audioblockinput;
    auto& p = fuzzProcessor();
    const auto& parameters = p.getParameters();
    const auto numParameters = parameters.size();
    if (size < headerBytes)
        return 0;

    for (int i = 0; i < numParameters && (size_t) i < settingBytes; ++i)
        parameters[i]->setValueNotifyingHost ((float) data[i] / 255.0f);
    const auto blockSize = blockSizeFor (data[settingBytes]);

    // Prepared twice: the first preparation leaves the ramps gliding from where the input
    // before left them; the second starts every one at its target, so an input's result is its
    // own whatever ran before it.
    p.prepareToPlay (48000.0, blockSize);
    p.prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    size_t at = headerBytes;
    for (int frame = 0; frame < maxFrames && at + moveBytes <= size;)
    {
        parameters[data[at] % numParameters]->setValueNotifyingHost ((float) data[at + 1] / 255.0f);
        at += moveBytes;

        const auto n = (int) std::min<size_t> ((size_t) blockSize, (size - at) / 8);
        if (n < 1)
            break;
        buffer.setSize (2, n, false, false, true);
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < 2; ++ch)
                std::memcpy (buffer.getWritePointer (ch) + i, data + at + 8 * (size_t) i + 4 * (size_t) ch, sizeof (float));
        at += 8 * (size_t) n;

        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                {
                    std::fprintf (stderr, "channel %d, frame %d: %g\n", ch, frame + i, (double) buffer.getSample (ch, i));
                    std::abort();
                }
        frame += n;
    }
    return 0;
}
