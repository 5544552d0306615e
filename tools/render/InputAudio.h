#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

namespace render
{
// The audio file truko-render reads. JUCE's WAV and AIFF readers allocate whatever size a
// chunk declares, so the chunk layout is checked against the file's real length first; then
// the reader's own figures (channels, rate, length) must be ones TRUKO can take. Anything
// else gives a one-line reason instead of a reader.
struct InputAudio
{
    std::unique_ptr<juce::AudioFormatReader> reader;

    // The sample frames the file really holds (a damaged header may claim more).
    juce::int64 lengthInSamples = 0;
};

std::optional<juce::String> openInputAudio (juce::AudioFormatManager& formats, const juce::File& file, InputAudio& out);

// The same from a stream (the fuzz tests read from memory); the stream must know its length.
std::optional<juce::String> openInputAudio (juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> stream,
                                            InputAudio& out);

// Chunk layout of a WAV (RIFF, RF64) or AIFF (FORM) stream: a reason when a chunk runs past
// the end of the file (or holds counts JUCE's readers would trust), otherwise the bytes of
// sample data the file really holds (nothing for other formats).
struct ChunkLayout
{
    std::optional<juce::String> error;
    std::optional<juce::int64> sampleDataBytes;

    // Where chunks of XML metadata start ("iXML", "axml") whose text is not XML JUCE's parser
    // can read safely: the reader is shown them as chunks to skip.
    std::vector<juce::int64> unreadableXmlChunks;
};

ChunkLayout checkChunkLayout (juce::InputStream& stream);
} // namespace render
