#pragma once

#include <juce_core/juce_core.h>

// Blocks as JUCE's VST3 wrapper saves them: the plug-in's state, then the wrapper's trailer
// (a zero int64, a value tree of its own, the tree's size as int64, "JUCEPrivateData"). The
// builders write counts and sizes as given, so they can claim more than the bytes hold.
namespace trukotest::trailer
{
// The wrapper's tree: its type, then numProperties properties (the first is "Bypass"), then
// the child count.
inline juce::MemoryBlock tree (int numProperties, int numChildren, bool bypassed = false)
{
    juce::MemoryOutputStream out;
    out.writeString ("JUCEPrivateData");
    out.writeCompressedInt (numProperties);
    if (numProperties == 1)
    {
        out.writeString ("Bypass");
        out.writeCompressedInt (1);
        out.writeByte (bypassed ? 2 : 3); // JUCE's markers for true and false
    }
    out.writeCompressedInt (numChildren);
    return out.getMemoryBlock();
}

// A property holding an array whose element count is far more than the bytes hold.
inline juce::MemoryBlock treeWithHugeArray()
{
    juce::MemoryOutputStream out;
    out.writeString ("JUCEPrivateData");
    out.writeCompressedInt (1);
    out.writeString ("Bypass");
    out.writeCompressedInt (6);
    out.writeByte (7); // array
    out.writeCompressedInt (0x7fffffff);
    out.writeCompressedInt (0);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock append (const juce::MemoryBlock& ours, const juce::MemoryBlock& privateTree,
                                 juce::uint64 declaredSize)
{
    juce::MemoryOutputStream out;
    out.write (ours.getData(), ours.getSize());
    out.writeInt64 (0);
    out.write (privateTree.getData(), privateTree.getSize());
    out.writeInt64 ((juce::int64) declaredSize);
    out << "JUCEPrivateData";
    return out.getMemoryBlock();
}

inline juce::MemoryBlock append (const juce::MemoryBlock& ours, const juce::MemoryBlock& privateTree)
{
    return append (ours, privateTree, privateTree.getSize());
}
} // namespace trukotest::trailer
