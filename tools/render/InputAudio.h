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

    // The sample frames the file really holds (a damaged header may claim more, and a FLAC
    // file cut short decodes fewer).
    juce::int64 lengthInSamples = 0;

    // The header gives no size for the sample data (a WAV written to a pipe says 0xFFFFFFFF):
    // the data runs to the end of the file, and a reader's larger count is no sign of a cut.
    bool sizeUnknown = false;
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
    bool recognised = false;    // a WAV or AIFF stream
    bool sizeUnknown = false;   // see InputAudio

    // Where chunks of XML metadata start ("iXML", "axml") whose text is not XML JUCE's parser
    // can read safely: the reader is shown them as chunks to skip.
    std::vector<juce::int64> unreadableXmlChunks;
};

ChunkLayout checkChunkLayout (juce::InputStream& stream);

// The sample frames a FLAC stream really decodes to, from its start (a file cut short holds
// fewer than its header says; JUCE's reader pads the rest with silence).
juce::int64 decodableFlacFrames (juce::InputStream& stream);
} // namespace render
