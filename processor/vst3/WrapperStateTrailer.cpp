/*
 * Checks the private-data trailer at the end of a saved state block and returns a copy of as much
 * of the block as can be kept. stateWithSafeTrailer locates the trailer from the back, where its
 * identifier and size field sit, and isIntactTrailerTree then walks the tree with a StrictReader.
 * The block is copied whole if it has no trailer or the tree parses exactly; otherwise it is cut
 * to the XML container at its front, or dropped. Parsing is a dry run: no value is kept.
 */
#include "processor/vst3/WrapperStateTrailer.h"

#include <cstring>

namespace truko::vst3
{
namespace
{
    constexpr const char* trailerId = "JUCEPrivateData";
    // Counts the characters without the terminating zero, since the identifier ends the block with
    // no zero after it.
    constexpr size_t trailerIdLength = 15;
    constexpr juce::uint32 containerMagic = 0x21324356; // "VC2!"

    // Reads JUCE's stream encodings, refusing anything that runs past the end.
    class StrictReader
    {
    public:
        StrictReader (const void* d, size_t n) : data (static_cast<const unsigned char*> (d)), size (n) {}

        bool atEnd() const noexcept { return position == size; }

        std::optional<std::string> readString (size_t maxLength)
        {
            // Allows maxLength characters plus their terminator. On failure the position stays
            // where it was.
            for (size_t i = position; i < size && i - position <= maxLength; ++i)
            {
                if (data[i] == 0)
                {
                    std::string text (reinterpret_cast<const char*> (data + position), i - position);
                    position = i + 1;
                    return text;
                }
            }
            return std::nullopt;
        }

        // A compressed int that must be a count: not negative, at most maxValue.
        std::optional<int> readCount (int maxValue)
        {
            if (position >= size)
                return std::nullopt;
            const auto sizeByte = data[position++];
            const auto numBytes = (size_t) (sizeByte & 0x7f);
            // The top bit marks a negative number, the low seven bits give the byte count. For
            // example, 01 05 reads as 5, and a lone 00 reads as 0.
            if ((sizeByte & 0x80) != 0 || numBytes > 4 || size - position < numBytes)
                return std::nullopt;
            juce::uint32 value = 0;
            for (size_t i = 0; i < numBytes; ++i)
                value |= (juce::uint32) data[position + i] << (8 * i);
            position += numBytes;
            // Compared unsigned, so a four-byte value with its top bit set is refused before the
            // cast to int.
            if (value > (juce::uint32) maxValue)
                return std::nullopt;
            return (int) value;
        }

        std::optional<unsigned char> readByte()
        {
            if (position >= size)
                return std::nullopt;
            return data[position++];
        }

        bool skip (size_t n)
        {
            // Position never passes size, so the subtraction cannot wrap, whereas position + n
            // could.
            if (size - position < n)
                return false;
            position += n;
            return true;
        }

    private:
        const unsigned char* data;
        size_t size;
        size_t position = 0;
    };

    // A property value as JUCE writes it: its byte count, a type marker, then the payload.
    // Only the plain kinds the wrapper stores are accepted.
    bool readPlainValue (StrictReader& in)
    {
        // Nine is the largest accepted value: one marker byte and an eight-byte payload.
        const auto numBytes = in.readCount (9);
        const auto marker = in.readByte();
        if (! numBytes || ! marker)
            return false;

        enum { intMarker = 1, trueMarker = 2, falseMarker = 3, doubleMarker = 4, int64Marker = 6 };
        size_t payload = 0;
        switch (*marker)
        {
            case trueMarker: case falseMarker: payload = 0; break;
            case intMarker: payload = 4; break;
            case doubleMarker: case int64Marker: payload = 8; break;
            default: return false;
        }
        // The stored count includes the marker, so an int must say 5 and a bool 1.
        return *numBytes == (int) payload + 1 && in.skip (payload);
    }

    juce::uint64 readLittleEndian64 (const unsigned char* p)
    {
        juce::uint64 v = 0;
        for (int i = 0; i < 8; ++i)
            v |= (juce::uint64) p[i] << (8 * i);
        return v;
    }

    bool endsWithTrailerId (const unsigned char* bytes, size_t size)
    {
        return size >= trailerIdLength && std::memcmp (bytes + size - trailerIdLength, trailerId, trailerIdLength) == 0;
    }

    // The plug-in's binary XML container at the front of the block, by its own length.
    std::optional<size_t> containerLength (const unsigned char* bytes, size_t size)
    {
        if (size < 9 || juce::ByteOrder::littleEndianInt (bytes) != containerMagic)
            return std::nullopt;
        const auto textLength = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
        if (textLength > size - 9)
            return std::nullopt;
        // Nine covers the magic, the length field and the terminating zero: a text length of 100
        // gives 109.
        return textLength + 9;
    }
}

bool isIntactTrailerTree (const void* data, size_t size)
{
    StrictReader in (data, size);
    const auto type = in.readString (trailerIdLength);
    if (! type || *type != trailerId)
        return false;

    const auto numProperties = in.readCount (16);
    if (! numProperties)
        return false;
    for (int i = 0; i < *numProperties; ++i)
    {
        const auto name = in.readString (64);
        if (! name || name->empty() || ! readPlainValue (in))
            return false;
    }

    // Only a childless tree is accepted, and it must fill the given size exactly.
    const auto numChildren = in.readCount (0);
    return numChildren.has_value() && in.atEnd();
}

juce::MemoryBlock stateWithSafeTrailer (const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    if (bytes == nullptr || size == 0)
        return {};

    // Size field and identifier at the end, the zero int64 in front of the tree.
    constexpr size_t fixedTrailerBytes = trailerIdLength + 8 + 8;
    if (! endsWithTrailerId (bytes, size) || size < trailerIdLength + 8)
        return juce::MemoryBlock (data, size);

    if (size >= fixedTrailerBytes)
    {
        // With 131 bytes, treeSize may be at most 100, which starts the tree at offset 8. That
        // bound also keeps the start pointer inside the block.
        const auto treeSize = readLittleEndian64 (bytes + size - trailerIdLength - 8);
        if (treeSize <= size - fixedTrailerBytes
            && isIntactTrailerTree (bytes + size - trailerIdLength - 8 - treeSize, (size_t) treeSize))
            return juce::MemoryBlock (data, size);
    }

    // A damaged trailer: keep only our own state from the front.
    if (const auto length = containerLength (bytes, size))
        if (! endsWithTrailerId (bytes, *length))
            return juce::MemoryBlock (data, *length);
    // Reached when no container fits at the front, or when the cut block would itself end in the
    // identifier and so again look like it had a trailer.
    return {};
}
} // namespace truko::vst3
