/*
 * Walks the chunks of a WAV once, keeping the format fields and holding in memory the chunks it
 * will copy, and stops at the audio, of which it notes only the position and size. It then writes
 * a new header, those chunks and the audio to a temporary file, which replaces the original once
 * every write has succeeded. An early return therefore leaves the original in place.
 */
#include "FloatWavHeader.h"

#include <cstring>

namespace render
{
namespace
{
// Compares exactly four bytes, since an id read from a file has no terminator; the space in "fmt "
// counts.
bool isChunk (const char* id, const char* name) { return std::memcmp (id, name, 4) == 0; }

void writeChunkHeader (juce::OutputStream& out, const char* name, juce::uint32 size)
{
    out.write (name, 4);
    out.writeInt ((int) size);
}
} // namespace

// An empty result means either rewritten or left alone. A second run changes nothing, because the
// tag is then no longer 3.
std::optional<juce::String> makeFloatWavHeaderExtensible (const juce::File& wav)
{
    juce::FileInputStream in (wav);
    if (! in.openedOk())
        return "cannot read " + wav.getFullPathName();

    char id[4] {};
    if (in.read (id, 4) != 4 || ! isChunk (id, "RIFF"))
        return std::nullopt;   // RF64 (over 4 GB) already has the extensible header
    in.readInt();
    if (in.read (id, 4) != 4 || ! isChunk (id, "WAVE"))
        return std::nullopt;

    int channels = 0;
    juce::uint32 sampleRate = 0;
    juce::int64 dataStart = -1;
    juce::uint32 dataBytes = 0;
    juce::MemoryOutputStream otherChunks;
    while (in.getNumBytesRemaining() >= 8)
    {
        in.read (id, 4);
        const auto size = (juce::uint32) in.readInt();
        // Chunk bodies are padded to an even length that the size field leaves out: a size of 5
        // takes 6 bytes. The sum is 64-bit so that the largest size cannot wrap.
        const auto padded = (juce::int64) size + (size & 1u);
        if (isChunk (id, "fmt "))
        {
            const auto tag = (juce::uint16) in.readShort();
            channels = in.readShort();
            sampleRate = (juce::uint32) in.readInt();
            in.readInt();
            in.readShort();
            const auto bits = in.readShort();
            if (tag != 3 || bits != 32 || channels < 1 || channels > 2)
                return std::nullopt;   // not plain float: nothing to do
            // Sixteen bytes of the body are read by now; an 18-byte one leaves 2 to skip.
            in.skipNextBytes (padded - 16);
        }
        else if (isChunk (id, "data"))
        {
            dataStart = in.getPosition();
            dataBytes = size;
            break;
        }
        else if (isChunk (id, "fact"))
        {
            // Dropped here because a new one is written below; copying it too would leave two.
            in.skipNextBytes (padded);
        }
        else
        {
            writeChunkHeader (otherChunks, id, size);
            otherChunks.writeFromInputStream (in, padded);
        }
    }
    // Also reached when the audio comes before the format, as the walk ends at the audio.
    if (channels == 0 || dataStart < 0)
        return std::nullopt;

    juce::TemporaryFile rewritten (wav);
    {
        // The inner block closes this stream before the file is moved over the target.
        juce::FileOutputStream out (rewritten.getFile());
        if (out.failedToOpen())
            return "cannot write " + rewritten.getFile().getFullPathName();

        const juce::uint32 fmtBytes = 40, factBytes = 4;
        // Counts everything after the size field itself. With 40 bytes of audio and no other
        // chunks: 4 + 48 + 12 + 0 + 8 + 40 = 112, in a file of 120 bytes.
        const auto riffBytes = 4 + (8 + fmtBytes) + (8 + factBytes) + (juce::uint32) otherChunks.getDataSize() + 8 + dataBytes
                               + (dataBytes & 1u);
        out.write ("RIFF", 4);
        out.writeInt ((int) riffBytes);
        out.write ("WAVE", 4);

        writeChunkHeader (out, "fmt ", fmtBytes);
        out.writeShort ((short) 0xfffe);   // WAVE_FORMAT_EXTENSIBLE
        out.writeShort ((short) channels);
        out.writeInt ((int) sampleRate);
        out.writeInt ((int) (sampleRate * (juce::uint32) channels * 4));
        out.writeShort ((short) (channels * 4));
        out.writeShort (32);
        out.writeShort (22);               // what follows
        out.writeShort (32);               // valid bits
        out.writeInt (channels == 1 ? 0x4 : 0x3);   // front centre; front left and right
        // KSDATAFORMAT_SUBTYPE_IEEE_FLOAT: 00000003-0000-0010-8000-00aa00389b71
        const juce::uint8 floatSubtype[16] = { 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                               0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
        out.write (floatSubtype, sizeof (floatSubtype));

        writeChunkHeader (out, "fact", factBytes);
        // Frames, not samples: 800 bytes of stereo are 800 / 8 = 100.
        out.writeInt ((int) (dataBytes / (juce::uint32) (channels * 4)));

        out.write (otherChunks.getData(), otherChunks.getDataSize());

        writeChunkHeader (out, "data", dataBytes);
        in.setPosition (dataStart);
        if (out.writeFromInputStream (in, dataBytes) != (juce::int64) dataBytes)
            return "cannot copy the audio of " + wav.getFullPathName();
        // The pad byte is in the RIFF size but not in the data chunk's own.
        if ((dataBytes & 1u) != 0)
            out.writeByte (0);
        out.flush();
        // The writes above are not checked one by one; the stream's status after the flush tells
        // whether they failed.
        if (out.getStatus().failed())
            return "cannot write " + rewritten.getFile().getFullPathName() + ": " + out.getStatus().getErrorMessage();
    }
    if (! rewritten.overwriteTargetFileWithTemporary())
        return "cannot replace " + wav.getFullPathName();
    return std::nullopt;
}
} // namespace render
