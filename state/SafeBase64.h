#pragma once

#include <juce_core/juce_core.h>

namespace truko
{
// JUCE's text form of a byte block ("<byte count>.<6-bit characters>", as written by
// MemoryBlock::toBase64Encoding) read from outside data. JUCE allocates whatever count the text
// declares before it looks at anything else, so a damaged count (negative, past the range of an
// int, or far more than the text holds) would ask for gigabytes or throw. The form is checked
// first: the count is plain decimal digits, at most maxBytes, and the text after the dot holds
// exactly the characters JUCE writes for that many bytes.
bool isWellFormedBase64Block (juce::StringRef text, size_t maxBytes);

// Decodes a well-formed text into out; anything else leaves out empty and returns false.
bool decodeBase64Block (juce::StringRef text, size_t maxBytes, juce::MemoryBlock& out);
} // namespace truko
