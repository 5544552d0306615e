/*
 * Lets outside bytes reach JUCE's XML parser only after a UTF-8 pass and a pass for a small subset
 * of XML. The binary and text readers each work out where the text ends and then share that check;
 * the file reader goes through the bounded read into the text reader. Rejected input gives a null
 * pointer, not a partial document. Building a ValueTree is a separate step on the parsed XML,
 * which it changes by removing damaged binary attributes.
 */
#include "state/SafeXml.h"

#include "state/SafeBase64.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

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
            // The lead byte tells how many continuation bytes follow: 0xE2 is 1110 0010 in bits,
            // so two. A stray continuation byte such as 0x80 matches no pattern and gives −1.
            int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xe ? 2 : (c >> 3) == 0x1e ? 3 : -1;
            // Lead bytes 0xC0 and 0xC1 could only spell ASCII in two bytes, so they fail. The
            // whole sequence must also fit: with length 3, a two-byte lead at index 2 gives 3 >= 3
            // and is refused before anything past the end is read.
            if (extra < 0 || (c >= 0x80 && c < 0xc2) || i + (size_t) extra >= length + (extra == 0 ? 1 : 0))
                return false;
            for (int k = 1; k <= extra; ++k)
                if ((p[i + (size_t) k] & 0xc0) != 0x80)
                    return false;
            i += (size_t) extra + 1;
        }
        return true;
    }

    // Bytes from 0x80 up are parts of longer characters. They count as name characters without
    // being decoded, which relies on the UTF-8 pass having run first.
    bool isNameChar (char c)
    {
        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == ':' || c == '.' || c == '-'
               || (unsigned char) c >= 0x80;
    }

    // A plain, linear check that the text is simple well-formed XML: a declaration, comments,
    // elements with quoted attributes, text. JUCE's parser can loop for ever on some broken
    // documents, so it only ever sees text that passes this.
    bool isSimpleWellFormedXml (const char* text, size_t length)
    {
        size_t i = 0;
        // The stack of elements still to be closed. Names are held as offsets into the text, so
        // nothing is copied and a closing tag is compared byte for byte.
        std::vector<std::pair<size_t, size_t>> open; // name start, name length
        bool sawElement = false;

        const auto startsWith = [&] (const char* s)
        {
            const auto n = std::strlen (s);
            return i + n <= length && std::memcmp (text + i, s, n) == 0;
        };
        // Moves i just behind the next s. When there is none it returns false with i near the end,
        // and the callers give up on the document.
        const auto skipPast = [&] (const char* s)
        {
            const auto n = std::strlen (s);
            for (; i + n <= length; ++i)
                if (std::memcmp (text + i, s, n) == 0)
                {
                    i += n;
                    return true;
                }
            return false;
        };
        const auto skipSpace = [&] { while (i < length && juce::CharacterFunctions::isWhitespace (text[i])) ++i; };
        // Reads a name at i and returns its length; 0 means no name can start here, which the
        // callers treat as an error.
        const auto readName = [&] () -> size_t
        {
            const auto start = i;
            if (i >= length || juce::CharacterFunctions::isDigit (text[i]) || text[i] == '-' || text[i] == '.')
                return 0;
            while (i < length && isNameChar (text[i]))
                ++i;
            return i - start;
        };

        while (i < length)
        {
            // Control characters are not XML (tab, CR and LF aside).
            if ((unsigned char) text[i] < 0x20 && text[i] != '\t' && text[i] != '\r' && text[i] != '\n')
                return false;

            if (text[i] != '<')
            {
                if (open.empty() && ! juce::CharacterFunctions::isWhitespace (text[i]))
                    return false; // text outside the root element
                ++i;
                continue;
            }

            // Processing instructions (the declaration) only before the root element.
            if (startsWith ("<?"))      { if (sawElement) return false; i += 2; if (! skipPast ("?>")) return false; continue; }
            // The search starts after the four opening characters, so the dashes in "<!-->" do not
            // also serve as the comment's end.
            if (startsWith ("<!--"))    { i += 4; if (! skipPast ("-->")) return false; continue; }
            // Must follow the comment test, as "<!--" starts the same way. What is left, such as
            // DOCTYPE and CDATA, is refused, so no entity definitions get to the parser.
            if (startsWith ("<!"))      return false;

            if (startsWith ("</"))
            {
                i += 2;
                const auto start = i;
                const auto n = readName();
                skipSpace();
                if (n == 0 || i >= length || text[i] != '>' || open.empty())
                    return false;
                // Only the innermost open element may close: in "<a><b></a>" the top of the stack
                // is b, so the text fails.
                const auto [openStart, openLength] = open.back();
                if (openLength != n || std::memcmp (text + openStart, text + start, n) != 0)
                    return false;
                open.pop_back();
                ++i;
                continue;
            }

            ++i; // '<'
            // The first element becomes the root; later ones need an open parent, so "<a/><b/>"
            // fails at b.
            if (! open.empty() || ! sawElement)
                sawElement = true;
            else
                return false; // a second root element
            const auto start = i;
            const auto n = readName();
            if (n == 0)
                return false;

            std::vector<std::pair<size_t, size_t>> attributes; // an attribute may appear once per element
            for (;;)
            {
                skipSpace();
                if (startsWith ("/>")) { i += 2; break; }
                if (i < length && text[i] == '>')
                {
                    ++i;
                    // At most 64 elements can be open at once, which bounds how deep recursive
                    // walks of the tree go, dropDamagedBinaryAttributes among them. A self-closing
                    // element is not pushed and does not count.
                    if (open.size() >= 64)
                        return false;
                    open.emplace_back (start, n);
                    break;
                }
                const auto attributeStart = i;
                const auto attributeLength = readName();
                if (attributeLength == 0)
                    return false;
                for (auto [otherStart, otherLength] : attributes)
                    if (otherLength == attributeLength && std::memcmp (text + otherStart, text + attributeStart, attributeLength) == 0)
                        return false;
                attributes.emplace_back (attributeStart, attributeLength);
                skipSpace();
                if (i >= length || text[i] != '=')
                    return false;
                ++i;
                skipSpace();
                if (i >= length || (text[i] != '"' && text[i] != '\''))
                    return false;
                const auto quote = text[i++];
                while (i < length && text[i] != quote)
                {
                    // The other kind of quote and '>' are ordinary characters inside a value; '<'
                    // and control characters other than tab, CR and LF are not.
                    const auto c = (unsigned char) text[i++];
                    if (c == '<' || (c < 0x20 && c != '\t' && c != '\r' && c != '\n'))
                        return false;
                }
                if (i >= length)
                    return false;
                ++i;
            }
        }
        // Unclosed elements fail here, and so does text with no element at all, such as an empty
        // one or one holding only comments.
        return sawElement && open.empty();
    }

    bool isReadableXml (const char* text, size_t length)
    {
        return isWellFormedUtf8 (text, length) && isSimpleWellFormedXml (text, length);
    }
}

std::unique_ptr<juce::XmlElement> readXmlFromBinary (const void* data, int sizeInBytes)
{
    // The header takes 8 bytes, two 32-bit numbers, so a usable block has at least one more.
    if (data == nullptr || sizeInBytes <= 8)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != 0x21324356)
        return nullptr;

    // A declared length of 0x80000000 or more turns negative in this cast and is refused with
    // zero.
    const auto stringLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (stringLength <= 0)
        return nullptr;

    // A length beyond the block is cut to what is there: a 20-byte block declaring 100 leaves 12
    // bytes of text to check.
    const auto textLength = (size_t) juce::jmin (sizeInBytes - 8, stringLength);
    const auto* text = bytes + 8;
    // JUCE reads up to the first zero byte within that length.
    const auto end = std::find (text, text + textLength, '\0');
    if (! isReadableXml (text, (size_t) (end - text)))
        return nullptr;

    return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
}

std::unique_ptr<juce::XmlElement> readXmlText (const void* data, size_t sizeInBytes)
{
    auto* text = static_cast<const char*> (data);
    // The mark is removed before the check, which would otherwise refuse its first byte as text
    // outside the root element.
    if (sizeInBytes >= 3 && (unsigned char) text[0] == 0xef && (unsigned char) text[1] == 0xbb && (unsigned char) text[2] == 0xbf)
    {
        text += 3;
        sizeInBytes -= 3;
    }

    const auto end = std::find (text, text + sizeInBytes, '\0');
    const auto length = (size_t) (end - text);
    if (length == 0 || ! isReadableXml (text, length))
        return nullptr;

    return juce::XmlDocument::parse (juce::String::fromUTF8 (text, (int) length));
}

std::optional<juce::MemoryBlock> readFileBounded (const juce::File& file, juce::int64 maxBytes)
{
    if (file.getSize() > maxBytes)
        return std::nullopt;
    juce::MemoryBlock bytes;
    juce::FileInputStream in (file);
    // Asking for one byte over the limit exposes a file that grew after the size test: with a
    // limit of 1000, getting 1001 bytes means it is too large. A file that does not open leaves
    // the block empty, which readXmlFile turns into null.
    if (in.openedOk())
        in.readIntoMemoryBlock (bytes, (ssize_t) (maxBytes + 1));
    if ((juce::int64) bytes.getSize() > maxBytes)
        return std::nullopt;
    return bytes;
}

std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, juce::int64 maxBytes)
{
    if (! file.existsAsFile())
        return nullptr;
    const auto bytes = readFileBounded (file, maxBytes);
    if (! bytes || bytes->isEmpty())
        return nullptr;
    return readXmlText (bytes->getData(), bytes->getSize());
}

namespace
{
    void dropDamagedBinaryAttributes (juce::XmlElement& xml)
    {
        // Counting down keeps the indexes still to be visited valid when an attribute is removed.
        for (int i = xml.getNumAttributes(); --i >= 0;)
        {
            const auto name = xml.getAttributeName (i);
            if (name.startsWith ("base64:") && ! isWellFormedBase64Block (xml.getAttributeValue (i), 1024 * 1024))
                xml.removeAttribute (name);
        }
        for (auto* child : xml.getChildIterator())
            dropDamagedBinaryAttributes (*child);
    }
}

juce::ValueTree valueTreeFromOutsideXml (juce::XmlElement& xml)
{
    dropDamagedBinaryAttributes (xml);
    return juce::ValueTree::fromXml (xml);
}
} // namespace truko
