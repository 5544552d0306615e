#include "InputAudio.h"

#include "state/SafeXml.h"

#include <FLAC/stream_decoder.h>

namespace render
{
namespace
{
juce::String chunkName (const char id[4])
{
    juce::String name;
    for (int i = 0; i < 4; ++i)
        name << (juce::CharacterFunctions::isPrintable ((juce::juce_wchar) (unsigned char) id[i]) ? juce::String::charToString ((juce::juce_wchar) (unsigned char) id[i]) : juce::String ("?"));
    return name;
}

bool is (const char id[4], const char* name) { return std::memcmp (id, name, 4) == 0; }

// Whether JUCE's reader of an AIFF 'cate' (category) chunk would read past the chunk's bytes:
// it steps through them 50 or 118 bytes at a time and looks at three bytes at each step
// without checking that they are there. This walks the same steps.
bool categoryChunkReadsPastItsEnd (const juce::MemoryBlock& chunk)
{
    if (chunk.getSize() < 4)
        return true;
    const auto* bytes = static_cast<const unsigned char*> (chunk.getData()) + 4;
    const auto end = chunk.getSize() - 4;
    const auto isTag = [&] (size_t i)
    {
        return bytes[i] >= 'A' && bytes[i] <= 'Z' && bytes[i + 1] >= 'a' && bytes[i + 1] <= 'z' && bytes[i + 2] >= 'a' && bytes[i + 2] <= 'z';
    };
    const auto isGenre = [&] (size_t i)
    {
        size_t n = 0;
        while (i + n < end && bytes[i + n] != 0)
            ++n;
        const juce::String tag (reinterpret_cast<const char*> (bytes + i), n);
        for (auto* genre : { "Rock/Blues", "Electronic/Dance", "Jazz", "Urban", "World/Ethnic", "Cinematic/New Age",
                             "Orchestral", "Country/Folk", "Experimental", "Other Genre" })
            if (tag == genre)
                return true;
        return false;
    };

    for (size_t i = 0; i < end;)
    {
        if (end - i < 3)
            return true;
        i += isTag (i) && isGenre (i) ? size_t (118) : size_t (50);
        if (i < end && bytes[i] == 0)
        {
            if (i + 52 < end && isTag (i + 50))        i += 50;
            else if (i + 120 < end && isTag (i + 118)) i += 118;
            else if (i + 170 < end && isTag (i + 168)) i += 168;
        }
    }
    return false;
}

// The file as JUCE's reader should see it: chunks listed by position are shown as "JUNK",
// which the reader skips.
class MaskedChunkStream : public juce::InputStream
{
public:
    MaskedChunkStream (std::unique_ptr<juce::InputStream> s, std::vector<juce::int64> chunks)
        : source (std::move (s)), masked (std::move (chunks)) {}

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 position) override { return source->setPosition (position); }

    int read (void* dest, int numBytes) override
    {
        const auto start = source->getPosition();
        const auto got = source->read (dest, numBytes);
        for (const auto chunk : masked)
            for (juce::int64 k = 0; k < 4; ++k)
                if (chunk + k >= start && chunk + k < start + got)
                    static_cast<char*> (dest)[chunk + k - start] = "JUNK"[k];
        return got;
    }

private:
    std::unique_ptr<juce::InputStream> source;
    std::vector<juce::int64> masked;
};

ChunkLayout walkChunks (juce::InputStream& in, juce::int64 fileLength, bool bigEndian, bool isRf64, const char* dataChunk,
                        const char* formatName)
{
    ChunkLayout layout;
    layout.recognised = true;
    juce::int64 rf64DataSize = -1;
    juce::int64 position = 12;

    while (position + 8 <= fileLength)
    {
        char id[4];
        if (! in.setPosition (position) || in.read (id, 4) != 4)
            break;
        const auto declared = (juce::int64) (juce::uint32) (bigEndian ? in.readIntBigEndian() : in.readInt());
        const auto body = position + 8;
        const auto available = fileLength - body;
        const auto readBody = [&]
        {
            juce::MemoryBlock bytes;
            in.setPosition (body);
            in.readIntoMemoryBlock (bytes, (ssize_t) declared);
            return bytes;
        };

        if (is (id, dataChunk))
        {
            // The sample data may stop short of what it declares (a recording cut off); only
            // what is there is read. A WAV written to a pipe declares the largest size there is:
            // its data runs to the end of the file.
            auto size = declared;
            if (isRf64 && declared == 0xffffffff && rf64DataSize >= 0)
                size = rf64DataSize;
            else if (! isRf64 && ! bigEndian && declared == 0xffffffff)
                layout.sizeUnknown = true, size = available;
            // AIFF's sample data starts with an offset and a block size.
            layout.sampleDataBytes = juce::jmax ((juce::int64) 0, juce::jmin (size, available) - (bigEndian ? 8 : 0));
            if (size > available)
                break;
        }
        // JUCE walks a WAV list up to its padded end, and waits for ever at the end of the file
        // when the pad byte is missing: a list counts with its pad.
        else if (declared + (! bigEndian && is (id, "LIST") ? (declared & 1) : 0) > available)
        {
            layout.error = "damaged " + juce::String (formatName) + " file: its '" + chunkName (id)
                           + "' chunk runs past the end of the file";
            return layout;
        }
        else if (isRf64 && is (id, "ds64") && declared >= 16)
        {
            in.setPosition (body + 8);
            rf64DataSize = in.readInt64();
        }
        else if (! bigEndian && (is (id, "iXML") || is (id, "axml")))
        {
            // JUCE parses these as XML, and its parser can read past the end of broken text.
            const auto text = readBody();
            if (truko::readXmlText (text.getData(), text.getSize()) == nullptr)
                layout.unreadableXmlChunks.push_back (position);
        }
        else if (bigEndian && is (id, "cate"))
        {
            if (categoryChunkReadsPastItsEnd (readBody()))
            {
                layout.error = "damaged AIFF file: its 'cate' chunk is cut short";
                return layout;
            }
        }
        else if (const auto entrySize = is (id, "COMT") || is (id, "MARK") ? 8 : is (id, "cue ") ? 24 : 0; entrySize > 0)
        {
            // JUCE reads as many entries as the count says, slowly for large counts; each takes
            // at least entrySize bytes of the chunk.
            in.setPosition (body);
            const auto count = bigEndian ? (juce::int64) (juce::uint16) in.readShortBigEndian() : (juce::int64) (juce::uint32) in.readInt();
            if (declared < 4 || count * entrySize > declared)
            {
                layout.error = "damaged " + juce::String (formatName) + " file: its '" + chunkName (id)
                               + "' chunk counts more entries than it holds";
                return layout;
            }
        }
        else if ((is (id, "fmt ") || is (id, "COMM")) && declared >= 2)
        {
            // The channel count, before JUCE builds a layout of that many channels.
            in.setPosition (body + (bigEndian ? 0 : 2));
            const auto channels = (int) (juce::uint16) (bigEndian ? in.readShortBigEndian() : in.readShort());
            if (channels < 1 || channels > 2)
            {
                layout.error = "it has " + juce::String (channels) + " channels; TRUKO takes mono or stereo";
                return layout;
            }
            // JUCE reads WAV samples of up to 32 bits: 64-bit float data gets a reason of its own.
            if (! bigEndian && declared >= 16)
            {
                in.setPosition (body);
                const auto formatTag = (juce::uint16) in.readShort();
                in.setPosition (body + 14);
                const auto bits = (int) (juce::uint16) in.readShort();
                // IEEE float, plain or in the extensible header (whose sub-format starts with the tag).
                auto isFloat = formatTag == 3;
                if (formatTag == 0xfffe && declared >= 26)
                {
                    in.setPosition (body + 24);
                    isFloat = (juce::uint16) in.readShort() == 3;
                }
                if (isFloat && bits == 64)
                {
                    layout.error = juce::String ("it is a 64-bit float WAV, which truko-render does not read (convert it to 32-bit float)");
                    return layout;
                }
            }
        }

        position = body + declared + (declared & 1);
    }
    return layout;
}
} // namespace

ChunkLayout checkChunkLayout (juce::InputStream& in)
{
    const auto fileLength = in.getTotalLength();
    char header[12] = {};
    if (fileLength < 12 || ! in.setPosition (0) || in.read (header, 12) != 12)
        return {};

    if ((is (header, "RIFF") || is (header, "RF64")) && is (header + 8, "WAVE"))
        return walkChunks (in, fileLength, false, is (header, "RF64"), "data", "WAV");
    if (is (header, "FORM") && (is (header + 8, "AIFF") || is (header + 8, "AIFC")))
        return walkChunks (in, fileLength, true, false, "SSND", "AIFF");
    return {};
}

juce::int64 decodableFlacFrames (juce::InputStream& stream)
{
    struct Decoding
    {
        juce::InputStream& in;
        juce::int64 frames = 0;
    } decoding { stream };

    auto* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr)
        return 0;
    FLAC__stream_decoder_set_md5_checking (decoder, false);
    const auto read = [] (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
    {
        auto& d = *static_cast<Decoding*> (data);
        const auto got = d.in.read (buffer, (int) std::min (*bytes, (size_t) 1 << 20));
        *bytes = (size_t) std::max (0, got);
        return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    };
    const auto write = [] (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const*, void* data)
    {
        static_cast<Decoding*> (data)->frames += frame->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    const auto error = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};

    stream.setPosition (0);
    if (FLAC__stream_decoder_init_stream (decoder, read, nullptr, nullptr, nullptr, nullptr, write, nullptr, error, &decoding)
        == FLAC__STREAM_DECODER_INIT_STATUS_OK)
        FLAC__stream_decoder_process_until_end_of_stream (decoder);
    FLAC__stream_decoder_finish (decoder);
    FLAC__stream_decoder_delete (decoder);
    stream.setPosition (0);
    return decoding.frames;
}

std::optional<juce::String> openInputAudio (juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> stream,
                                            InputAudio& out)
{
    out = {};
    if (stream == nullptr || stream->getTotalLength() <= 0)
        return juce::String ("the file is empty or cannot be opened");

    const auto layout = checkChunkLayout (*stream);
    if (layout.error)
        return layout.error;
    stream->setPosition (0);
    if (! layout.unreadableXmlChunks.empty())
        stream = std::make_unique<MaskedChunkStream> (std::move (stream), layout.unreadableXmlChunks);

    // JUCE's FLAC reader pads a file cut short with silence: what it really holds is counted
    // by decoding it (a tag in front of the stream included). That takes one more pass.
    auto* source = stream.get();
    out.reader.reset (formats.createReaderFor (std::move (stream)));
    if (out.reader == nullptr)
        return juce::String ("not a readable WAV, AIFF or FLAC file");
    std::optional<juce::int64> flacFrames;
    if (out.reader->getFormatName().startsWithIgnoreCase ("FLAC"))
    {
        const auto position = source->getPosition();
        flacFrames = decodableFlacFrames (*source);
        source->setPosition (position);
    }

    const auto& r = *out.reader;
    if (! (r.sampleRate >= 1000.0 && r.sampleRate <= 768000.0))
        return "its sample rate (" + juce::String (r.sampleRate) + " Hz) is not one TRUKO can run at";
    if (r.numChannels < 1 || r.numChannels > 2)
        return "it has " + juce::String (r.numChannels) + " channels; TRUKO takes mono or stereo";
    if (r.bitsPerSample < 8 || r.bitsPerSample > 64 || r.lengthInSamples < 0)
        return juce::String ("damaged file: its sample format cannot be read");

    out.lengthInSamples = r.lengthInSamples;
    out.sizeUnknown = layout.sizeUnknown;
    if (layout.sampleDataBytes)
    {
        const auto bytesPerFrame = (juce::int64) r.numChannels * (juce::int64) (r.bitsPerSample / 8);
        if (bytesPerFrame > 0)
            out.lengthInSamples = juce::jmin (out.lengthInSamples, *layout.sampleDataBytes / bytesPerFrame);
    }
    if (flacFrames)
        out.lengthInSamples = juce::jmin (out.lengthInSamples, *flacFrames);
    if (out.lengthInSamples == 0)
        return juce::String (layout.recognised && ! layout.sampleDataBytes ? "it holds no audio: it ends before its sample data"
                                                                           : "it holds no audio");
    return std::nullopt;
}

std::optional<juce::String> openInputAudio (juce::AudioFormatManager& formats, const juce::File& file, InputAudio& out)
{
    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
        return "cannot open input file: " + stream->getStatus().getErrorMessage();
    return openInputAudio (formats, std::move (stream), out);
}
} // namespace render
