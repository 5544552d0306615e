/*
 * Checks the declared byte count and the exact length of the text, and decodes only text that has
 * passed.
 */
#include "state/SafeBase64.h"

namespace truko
{
namespace
{
    bool isEncodingCharacter (juce::juce_wchar c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '+';
    }
}

bool isWellFormedBase64Block (juce::StringRef text, size_t maxBytes)
{
    auto p = text.text;

    size_t count = 0;
    int digits = 0;
    for (; p.isDigit(); ++p, ++digits)
    {
        // The limit is tested at every digit, so a long row of digits stops here instead of
        // wrapping count round.
        count = count * 10 + (size_t) (*p - '0');
        if (count > maxBytes)
            return false;
    }
    if (digits == 0 || *p != '.')
        return false;
    ++p;

    // Six bits per character, the last one padded.
    const auto expectedCharacters = (count * 8 + 5) / 6;
    // A count of 4 gives (32 + 5) / 6 = 6 characters: a seventh fails inside the loop, a missing
    // one in the last comparison.
    size_t characters = 0;
    for (; ! p.isEmpty(); ++p, ++characters)
        if (characters >= expectedCharacters || ! isEncodingCharacter (*p))
            return false;
    return characters == expectedCharacters;
}

bool decodeBase64Block (juce::StringRef text, size_t maxBytes, juce::MemoryBlock& out)
{
    out.reset();
    if (! isWellFormedBase64Block (text, maxBytes) || ! out.fromBase64Encoding (text))
    {
        out.reset();
        return false;
    }
    return true;
}
} // namespace truko
