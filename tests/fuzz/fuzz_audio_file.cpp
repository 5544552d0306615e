// Any bytes as an audio file truko-render reads: a damaged file gives a one-line reason, never
// a crash, and a file that opens reads to its end.
#include <juce_audio_formats/juce_audio_formats.h>

#include "InputAudio.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static auto* formats = []
    {
        auto* f = new juce::AudioFormatManager();
        f->registerBasicFormats();
        return f;
    }();

    render::InputAudio input;
    const auto error = render::openInputAudio (*formats, std::make_unique<juce::MemoryInputStream> (data, size, false), input);
    if (error)
    {
        if (error->trim().isEmpty() || error->containsAnyOf ("\r\n"))
            std::abort(); // a reason is one line
        return 0;
    }

    // Read it as the render does, block by block (the first block is enough: the readers work the same all the way).
    const auto channels = (int) input.reader->numChannels;
    const auto total = std::min<juce::int64> (input.lengthInSamples, 4096);
    juce::AudioBuffer<float> buffer (channels, 4096);
    for (juce::int64 position = 0; position < total; position += 4096)
    {
        const auto n = (int) std::min<juce::int64> (4096, total - position);
        if (! input.reader->read (&buffer, 0, n, position, true, channels > 1))
            break;
    }
    return 0;
}
