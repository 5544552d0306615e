#pragma once

#include <juce_core/juce_core.h>

namespace truko::vst3
{
// JUCE's VST3 wrapper appends data of its own to the plug-in's saved state: a zero int64, a
// small value tree (the wrapper's bypass switch), the tree's size as an int64 and the text
// "JUCEPrivateData". When a project is reopened the wrapper reads that trailer before the
// plug-in sees the block, and it trusts the size and every count in the tree: a damaged
// trailer sends it outside the block or makes it ask for gigabytes.
//
// Returns what the wrapper may be given: the block as it is when it has no trailer or an
// intact one; otherwise only the plug-in's own container in front of it (which restores by
// itself), or nothing when even that cannot be found.
juce::MemoryBlock stateWithSafeTrailer (const void* data, size_t size);

// True for the value tree the wrapper writes: its type, a few plain properties, no children,
// and every count within the bytes.
bool isIntactTrailerTree (const void* data, size_t size);
} // namespace truko::vst3
