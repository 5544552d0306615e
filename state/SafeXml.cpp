#include "state/SafeXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace truko
{
namespace
{
    bool isWellFormedUtf8 (const char* text, size_t length)
    {
        const auto* p = reinterpret_cast<const unsigned char*> (text);
        size_t i = 0;
        while (i < length)
        {
            const auto c = p[i];
            int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xe ? 2 : (c >> 3) == 0x1e ? 3 : -1;
            if (extra < 0 || (c >= 0x80 && c < 0xc2) || i + (size_t) extra >= length + (extra == 0 ? 1 : 0))
                return false;
            for (int k = 1; k <= extra; ++k)
                if ((p[i + (size_t) k] & 0xc0) != 0x80)
                    return false;
            i += (size_t) extra + 1;
        }
        return true;
    }
}

std::unique_ptr<juce::XmlElement> readXmlFromBinary (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != 0x21324356)
        return nullptr;

    const auto stringLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (stringLength <= 0)
        return nullptr;

    const auto textLength = (size_t) juce::jmin (sizeInBytes - 8, stringLength);
    const auto* text = bytes + 8;
    // JUCE reads up to the first zero byte within that length.
    const auto end = std::find (text, text + textLength, '\0');
    if (! isWellFormedUtf8 (text, (size_t) (end - text)))
        return nullptr;

    return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
}

std::unique_ptr<juce::XmlElement> readXmlText (const void* data, size_t sizeInBytes)
{
    auto* text = static_cast<const char*> (data);
    if (sizeInBytes >= 3 && (unsigned char) text[0] == 0xef && (unsigned char) text[1] == 0xbb && (unsigned char) text[2] == 0xbf)
    {
        text += 3;
        sizeInBytes -= 3;
    }

    const auto end = std::find (text, text + sizeInBytes, '\0');
    const auto length = (size_t) (end - text);
    if (length == 0 || ! isWellFormedUtf8 (text, length))
        return nullptr;

    return juce::XmlDocument::parse (juce::String::fromUTF8 (text, (int) length));
}

std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, juce::int64 maxBytes)
{
    if (! file.existsAsFile() || file.getSize() > maxBytes)
        return nullptr;

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return nullptr;
    return readXmlText (bytes.getData(), bytes.getSize());
}
} // namespace truko
