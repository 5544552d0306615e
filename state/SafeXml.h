#pragma once

#include <optional>

#include <juce_data_structures/juce_data_structures.h>

namespace truko
{
// XML readers for outside data (saved states, preset files). JUCE's parser walks UTF-8 by
// its lead bytes and can read past the end of malformed text, and it can loop for ever on
// some broken documents; so the text is first checked to be well-formed UTF-8 and simple
// well-formed XML (declaration, comments, elements, quoted attributes, text). Anything else
// reads as nothing.

// The document in JUCE's binary XML container ("VC2!", length, UTF-8 text), as
// AudioProcessor::getXmlFromBinary reads it.
std::unique_ptr<juce::XmlElement> readXmlFromBinary (const void* data, int sizeInBytes);

// A whole XML text (a preset file's bytes); a UTF-8 byte-order mark is allowed.
std::unique_ptr<juce::XmlElement> readXmlText (const void* data, size_t sizeInBytes);
std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, juce::int64 maxBytes = 1024 * 1024);

// A file's bytes, never more than maxBytes even if it grows while it is read: nothing when it
// is larger, an empty block when it cannot be opened.
std::optional<juce::MemoryBlock> readFileBounded (const juce::File& file, juce::int64 maxBytes);

// ValueTree::fromXml for outside XML. JUCE decodes attributes named "base64:…" as byte blocks
// with the count their text declares; ours never have them, and one that is not well-formed
// is dropped before JUCE sees it.
juce::ValueTree valueTreeFromOutsideXml (juce::XmlElement& xml);
} // namespace truko
